// hill/keep/serve.cpp - the HTTP server. One thread plays the queue, one
// challenge at a time in order; the library's pool answers requests, each on
// its own read connection to the store, so pages answer while a battle runs.
#include "hill/keep/serve.h"

#include <httplib.h>
#include <netdb.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "hill/keep/pages.h"
#include "hill/keep/replay.h"
#include "hill/keep/store.h"
#include "hill/reports.h"
#include "hill/json.h"
#include "hill/text.h"
#include "messages/messages.h"

namespace korvo::hill::keep {

namespace {

namespace text = msg::keep;
using Json = nlohmann::ordered_json;

httplib::Server* running = nullptr;

extern "C" void onStop(int) {
  if (running != nullptr) running->stop();
}

// A sliding minute of events per client address.
class RateLimit {
 public:
  explicit RateLimit(int perMinute) : perMinute_(perMinute) {}
  bool allow(const std::string& who) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    if (seen_.size() > 100000) seen_.clear();  // bounded: a flood of addresses forgets the old ones
    auto& times = seen_[who];
    while (!times.empty() && now - times.front() > std::chrono::minutes(1)) times.erase(times.begin());
    if (static_cast<int>(times.size()) >= perMinute_) return false;
    times.push_back(now);
    return true;
  }

 private:
  int perMinute_;
  std::mutex mutex_;
  std::map<std::string, std::vector<std::chrono::steady_clock::time_point>> seen_;
};

// Replays made, the most recently asked for kept, bounded in count and in
// bytes. A round too long to replay is kept as that answer, so asking again
// costs nothing either. Keys are made of the hill and the two code hashes,
// never of a request's words, and nothing is kept on disk.
class ReplayCache {
 public:
  struct Entry {
    int status = 200;
    std::string page;
  };
  static constexpr std::size_t COUNT = 64;
  static constexpr std::size_t BYTES = std::size_t{64} << 20;
  static constexpr std::size_t PAGE = std::size_t{16} << 20;  // a page larger than this is not made

  std::optional<Entry> find(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    order_.splice(order_.begin(), order_, it->second.second);
    return it->second.first;
  }

  void put(const std::string& key, Entry entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (entries_.count(key) != 0) return;
    bytes_ += entry.page.size();
    order_.push_front(key);
    entries_.emplace(key, std::make_pair(std::move(entry), order_.begin()));
    while (entries_.size() > COUNT || bytes_ > BYTES) {
      const auto last = entries_.find(order_.back());
      bytes_ -= last->second.first.page.size();
      entries_.erase(last);
      order_.pop_back();
    }
  }

 private:
  std::mutex mutex_;
  std::list<std::string> order_;  // the most recently asked for first
  std::map<std::string, std::pair<Entry, std::list<std::string>::iterator>> entries_;
  std::size_t bytes_ = 0;
};

// What one connection may cost. It carries one request (no keep-alive, so
// one client cannot hold a worker with a stream of them), read before a
// deadline however slowly it trickles in, with a budget for its header
// lines however many there are (the library bounds only each line) and one
// for its body. Workers are few and the connections waiting for one are
// counted: beyond that the listener stops accepting until one is free.
constexpr std::size_t HEADER_BUDGET = 16 * 1024;
constexpr std::size_t BODY_BUDGET = SOURCE_LIMIT + 16 * 1024;  // a source and a form around it
constexpr int WORKERS = 16;
constexpr std::size_t WAITING = 64;

enum class Cut { none, slow, headers };

class ConnectionStream : public httplib::Stream {
 public:
  ConnectionStream(int fd, std::chrono::steady_clock::time_point deadline) : fd_(fd), deadline_(deadline) {}

  bool is_readable() const override { return have_ < got_ || wait(POLLIN, deadline_); }
  bool is_writable() const override { return wait(POLLOUT, deadline_ + std::chrono::seconds(30)); }

  ssize_t read(char* ptr, size_t size) override {
    if (have_ == got_) {
      if (!wait(POLLIN, deadline_)) return -1;
      ssize_t n = 0;
      do n = ::recv(fd_, buffer_, sizeof buffer_, 0);
      while (n < 0 && errno == EINTR);
      if (n <= 0) return n;
      have_ = 0;
      got_ = static_cast<std::size_t>(n);
    }
    std::size_t budget = headersDone_ ? HEADER_BUDGET + BODY_BUDGET - delivered_ : HEADER_BUDGET - delivered_;
    if (budget == 0) {
      if (!headersDone_) cut_ = Cut::headers;
      return -1;
    }
    size = std::min({size, got_ - have_, budget});
    std::memcpy(ptr, buffer_ + have_, size);
    // The header lines end at the first empty line.
    for (std::size_t i = 0; i < size && !headersDone_; ++i) {
      tail_ = (tail_ << 8) | static_cast<unsigned char>(ptr[i]);
      headersDone_ = (tail_ & 0xffffffffu) == 0x0d0a0d0au || (tail_ & 0xffffu) == 0x0a0au;
    }
    have_ += size;
    delivered_ += size;
    return static_cast<ssize_t>(size);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    ssize_t n = 0;
    do n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { name(true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { name(false, ip, port); }
  socket_t socket() const override { return fd_; }
  Cut cut() const { return cut_; }

 private:
  // Each wait is at most five seconds, and none goes past the deadline: a
  // client that sends nothing for that long, or too slowly, is cut.
  bool wait(short events, std::chrono::steady_clock::time_point until) const {
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        if (cut_ == Cut::none) cut_ = Cut::slow;
        return false;
      }
      pollfd p{fd_, events, 0};
      const int r = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), 5000)));
      if (r > 0) return true;
      if (r == 0) {
        if (cut_ == Cut::none) cut_ = Cut::slow;
        return false;
      }
      if (errno != EINTR) return false;
    }
  }

  void name(bool peer, std::string& ip, int& port) const {
    sockaddr_storage a{};
    socklen_t length = sizeof a;
    ip.clear();
    port = 0;
    if ((peer ? ::getpeername(fd_, reinterpret_cast<sockaddr*>(&a), &length)
              : ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length)) != 0)
      return;
    char host[NI_MAXHOST], service[NI_MAXSERV];
    if (::getnameinfo(reinterpret_cast<sockaddr*>(&a), length, host, sizeof host, service, sizeof service,
                      NI_NUMERICHOST | NI_NUMERICSERV) != 0)
      return;
    ip = host;
    port = std::atoi(service);
  }

  int fd_;
  std::chrono::steady_clock::time_point deadline_;
  char buffer_[4096];
  std::size_t have_ = 0, got_ = 0, delivered_ = 0;
  uint32_t tail_ = 0;
  bool headersDone_ = false;
  mutable Cut cut_ = Cut::none;
};

// The connection a worker is answering, for the error handler to say why a
// request was cut short.
thread_local const ConnectionStream* answering = nullptr;

class BoundedServer : public httplib::Server {
 public:
  std::chrono::seconds requestTime{20};

 private:
  bool process_and_close_socket(socket_t sock) override {
    ConnectionStream stream(sock, std::chrono::steady_clock::now() + requestTime);
    answering = &stream;
    bool closed = false;
    const bool ok = process_request(stream, true, closed, nullptr);
    answering = nullptr;
    // The answer may have been given before the body was read (a refusal):
    // drain a bounded amount so closing does not reset the answer away.
    ::shutdown(sock, SHUT_WR);
    char sink[4096];
    std::size_t drained = 0;
    pollfd p{sock, POLLIN, 0};
    while (drained < 4 * BODY_BUDGET && ::poll(&p, 1, 200) > 0) {
      const ssize_t n = ::recv(sock, sink, sizeof sink, 0);
      if (n <= 0) break;
      drained += static_cast<std::size_t>(n);
    }
    ::close(sock);
    return ok;
  }
};

class Workers : public httplib::TaskQueue {
 public:
  Workers(int threads, std::size_t waiting) : waiting_(waiting) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  }
  void enqueue(std::function<void()> job) override {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return jobs_.size() < waiting_; });
    jobs_.push_back(std::move(job));
    ready_.notify_one();
  }
  void shutdown() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

 private:
  void work() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return !jobs_.empty() || done_; });
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
        room_.notify_one();
      }
      job();
    }
  }

  std::size_t waiting_;
  std::vector<std::thread> threads_;
  std::deque<std::function<void()>> jobs_;
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  bool done_ = false;
};

// Names and authors are strangers' text: besides JSON's own escapes, the
// characters that could end a script element or start an entity are written
// as \u escapes, so the answer stays inert wherever it is pasted. They occur
// only inside strings, so replacing them keeps the JSON as it was.
std::string dumped(const Json& j) {
  return inertJson(j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace)) + "\n";
}

// The browser page, read once at the start: its files by the names the
// page's folder has them under, each with its type. A request is looked up
// among these names, so nothing it says reaches the file system.
struct PlayFile {
  std::string content, type, policy;
};

constexpr const char* PLAY_FILES[] = {"index.html", "play.css",   "play.js",    "worker.js", "viewer.html",
                                      "viewer.js",  "view.css",   "view.js",    "icon.svg",  "korvo.js",
                                      "korvo.wasm", "examples/list.txt"};
constexpr std::size_t PLAY_FILE_LIMIT = 32 << 20;

std::string playType(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  if (ext == ".html") return "text/html; charset=utf-8";
  if (ext == ".css") return "text/css; charset=utf-8";
  if (ext == ".js") return "text/javascript; charset=utf-8";
  if (ext == ".wasm") return "application/wasm";
  if (ext == ".svg") return "image/svg+xml";
  return "text/plain; charset=utf-8";
}

bool readPlayFile(const std::string& path, std::string& content, std::string& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    error = format(text::playMissing, path.c_str());
    return false;
  }
  if (static_cast<std::size_t>(st.st_size) > PLAY_FILE_LIMIT) {
    error = format(text::playTooLarge, path.c_str(), static_cast<unsigned long>(PLAY_FILE_LIMIT >> 20));
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    error = format(text::playMissing, path.c_str());
    return false;
  }
  content.clear();
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0 && content.size() <= PLAY_FILE_LIMIT)
    content.append(buffer, got);
  const bool ok = std::ferror(f) == 0 && content.size() <= PLAY_FILE_LIMIT;
  std::fclose(f);
  if (!ok) error = format(text::playMissing, path.c_str());
  return ok;
}

// An example's name as the page's list gives it: a file of letters, digits,
// "_" and "-" ending in .red, at most one folder deep.
bool exampleName(const std::string& name) {
  if (name.size() < 5 || name.size() > 64 || name.compare(name.size() - 4, 4, ".red") != 0) return false;
  int slashes = 0;
  for (std::size_t i = 0; i + 4 < name.size(); ++i) {
    const char c = name[i];
    if (c == '/') {
      if (++slashes > 1 || i == 0 || name[i - 1] == '/') return false;
    } else if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') {
      return false;
    }
  }
  return name[name.size() - 5] != '/';
}

// The policy the page states for itself in index.html, sent as the header
// of every file of the page (the hills' own policy would forbid its scripts).
// The worker is a document of its own that takes its policy from its header
// alone, and it compiles the WebAssembly module: it gets the same policy with
// that allowed, and nothing else more.
std::string statedPolicy(const std::string& page) {
  const std::string meta = "http-equiv=\"Content-Security-Policy\" content=\"";
  const std::size_t at = page.find(meta);
  if (at == std::string::npos) return "";
  const std::size_t end = page.find('"', at + meta.size());
  if (end == std::string::npos) return "";
  return page.substr(at + meta.size(), end - at - meta.size());
}

bool loadPlayPage(const std::string& folder, std::map<std::string, PlayFile>& files, std::string& error) {
  for (const char* name : PLAY_FILES) {
    PlayFile f;
    if (!readPlayFile(folder + "/" + name, f.content, error)) return false;
    f.type = playType(name);
    files[name] = std::move(f);
  }
  const std::string policy = statedPolicy(files["index.html"].content);
  if (policy.empty() || policy.find_first_of("\r\n") != std::string::npos) {
    error = format(text::playNoPolicy, (folder + "/index.html").c_str());
    return false;
  }
  for (auto& [name, f] : files) f.policy = policy;
  std::string& worker = files["worker.js"].policy;
  if (const std::size_t at = worker.find("script-src "); at != std::string::npos)
    worker.insert(at + 11, "'wasm-unsafe-eval' ");
  else
    worker += "; script-src 'self' 'wasm-unsafe-eval'";
  const std::string& list = files["examples/list.txt"].content;
  for (const std::string& name : lines(list)) {
    if (name.empty()) continue;
    if (!exampleName(name)) {
      error = format(text::playBadExample, name.c_str(), (folder + "/examples/list.txt").c_str());
      return false;
    }
    PlayFile f;
    if (!readPlayFile(folder + "/examples/" + name, f.content, error)) return false;
    f.type = playType(name);
    f.policy = policy;
    files["examples/" + name] = std::move(f);
  }
  return true;
}

void fail(httplib::Response& res, int status, const std::string& message, bool json) {
  res.status = status;
  if (json)
    res.set_content(dumped(Json{{"error", message}}), "application/json");
  else
    res.set_content(errorPage(status, message), "text/html; charset=utf-8");
}

class Server {
 public:
  explicit Server(const ServeOptions& o)
      : o_(o),
        submissions_(o.submissionsPerMinute),
        requests_(o.requestsPerMinute),
        replays_(o.replaysPerMinute),
        view_(viewBesideThisProgram()) {}

  int run() {
    std::string error;
    if (!o_.playFolder.empty() && !loadPlayPage(o_.playFolder, play_, error)) return refuse(error);
    // A store that is not there is a mistyped name, not a new store to serve.
    if (!Store::open(o_.store, false, error) || !Store::open(o_.store, true, error, false)) return refuse(error);
    struct stat st {};
    if (::stat(o_.store.c_str(), &st) != 0) return refuse(format(text::cannotOpen, o_.store.c_str(), std::strerror(errno)));
    device_ = st.st_dev;
    inode_ = st.st_ino;
    BoundedServer http;
    http.requestTime = std::chrono::seconds(o_.requestSeconds);
    http.new_task_queue = [] { return new Workers(WORKERS, WAITING); };
    http.set_payload_max_length(BODY_BUDGET);
    http.set_idle_interval(0, 100000);
    http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      if (!requests_.allow(client(req))) {
        fail(res, 429, text::tooManyRequests, req.path.rfind("/api/", 0) == 0);
        return httplib::Server::HandlerResponse::Handled;
      }
      // Many ranges of one page would be an answer many times its size.
      if (req.get_header_value("Range").find(',') != std::string::npos) {
        fail(res, 416, text::oneRange, req.path.rfind("/api/", 0) == 0);
        return httplib::Server::HandlerResponse::Handled;
      }
      res.set_header("X-Content-Type-Options", "nosniff");
      res.set_header("Content-Security-Policy",
                     "default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src data:; "
                     "form-action 'self'; frame-ancestors 'none'");
      return httplib::Server::HandlerResponse::Unhandled;
    });
    http.Get("/", [this](const httplib::Request&, httplib::Response& res) {
      withStore(res, false,
                [&](Store& s) { res.set_content(hillsPage(s, !play_.empty()), "text/html; charset=utf-8"); });
    });
    http.Get(R"(/hill/([A-Za-z0-9._-]{1,32}))", [this](const httplib::Request& req, httplib::Response& res) {
      withHill(req, res, false, [&](Store& s, const HillInfo& h) {
        res.set_content(rankingPage(s, h), "text/html; charset=utf-8");
      });
    });
    http.Get(R"(/hill/([A-Za-z0-9._-]{1,32})/history)", [this](const httplib::Request& req, httplib::Response& res) {
      withHill(req, res, false, [&](Store& s, const HillInfo& h) {
        res.set_content(historyPage(h, s.history(h), "/hill/" + h.key), "text/html; charset=utf-8");
      });
    });
    http.Get(R"(/hill/([A-Za-z0-9._-]{1,32})/warrior/([0-9]{1,9}))",
             [this](const httplib::Request& req, httplib::Response& res) {
               withHill(req, res, false, [&](Store& s, const HillInfo& h) {
                 const std::string page = warriorPageBySeq(s, h, std::stoll(req.matches[2].str()), true);
                 if (page.empty()) return fail(res, 404, text::noSuchWarrior, false);
                 res.set_content(page, "text/html; charset=utf-8");
               });
             });
    http.Get(R"(/hill/([A-Za-z0-9._-]{1,32})/replay/([0-9]{1,9})/([0-9]{1,9}))",
             [this](const httplib::Request& req, httplib::Response& res) {
               withHill(req, res, false, [&](Store& s, const HillInfo& h) { replay(req, res, s, h); });
             });
    http.Get(R"(/hill/([A-Za-z0-9._-]{1,32})/submit)", [this](const httplib::Request& req, httplib::Response& res) {
      withHill(req, res, false, [&](Store&, const HillInfo& h) {
        res.set_content(formPage(h), "text/html; charset=utf-8");
      });
    });
    http.Post(R"(/hill/([A-Za-z0-9._-]{1,32})/submit)", [this](const httplib::Request& req, httplib::Response& res) {
      std::string source;
      if (req.has_file("file") && !req.get_file_value("file").content.empty())
        source = req.get_file_value("file").content;
      else if (req.has_file("source"))
        source = req.get_file_value("source").content;
      else if (req.has_param("source"))
        source = req.get_param_value("source");
      std::string token;
      if (req.has_file("token")) token = req.get_file_value("token").content;
      else if (req.has_param("token")) token = req.get_param_value("token");
      submit(req, res, source, token, false);
    });
    http.Get(R"(/api/hill/([A-Za-z0-9._-]{1,32}))", [this](const httplib::Request& req, httplib::Response& res) {
      withHill(req, res, true, [&](Store& s, const HillInfo& h) {
        res.set_content(dumped(statusJson(h, s.ranking(h))), "application/json");
      });
    });
    http.Get(R"(/api/hill/([A-Za-z0-9._-]{1,32})/history)", [this](const httplib::Request& req, httplib::Response& res) {
      withHill(req, res, true, [&](Store& s, const HillInfo& h) {
        res.set_content(dumped(historyJson(h, s.history(h))), "application/json");
      });
    });
    // The body is the source as it is, whatever its Content-Type says (a
    // form encoding would otherwise be decoded and cut at the library's 8 KiB).
    http.Post(R"(/api/hill/([A-Za-z0-9._-]{1,32}))",
              [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read) {
                if (req.is_multipart_form_data()) return fail(res, 415, text::plainBody, true);
                if (std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10) > SOURCE_LIMIT)
                  return fail(res, 413, text::bodyTooLarge, true);
                std::string body;
                bool over = false;
                const bool whole = read([&](const char* data, std::size_t length) {
                  over = body.size() + length > SOURCE_LIMIT;
                  if (!over) body.append(data, length);
                  return !over;
                });
                if (over) return fail(res, 413, text::bodyTooLarge, true);
                if (!whole) return fail(res, 400, text::unreadBody, true);
                submit(req, res, body, req.get_header_value("X-Token"), true);
              });
    http.Get(R"(/api/submission/([0-9]{1,18}))", [this](const httplib::Request& req, httplib::Response& res) {
      withStore(res, true, [&](Store& s) {
        const std::optional<Json> state = submissionJson(s, std::stoll(req.matches[1].str()));
        if (!state) return fail(res, 404, text::noSuchSubmission, true);
        res.set_content(dumped(*state), "application/json");
      });
    });
    if (!play_.empty()) {
      http.Get("/play", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/play/"); });
      http.Get(R"(/play/([A-Za-z0-9._/-]{0,80}))", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.matches[1].str().empty() ? "index.html" : req.matches[1].str();
        const auto it = play_.find(name);
        if (it == play_.end()) return fail(res, 404, text::noSuchPage, false);
        res.headers.erase("Content-Security-Policy");
        res.set_header("Content-Security-Policy", it->second.policy);
        res.set_content(it->second.content, it->second.type);
      });
    }
    http.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
      if (!res.body.empty()) return;
      const bool json = req.path.rfind("/api/", 0) == 0;
      const Cut cut = answering != nullptr ? answering->cut() : Cut::none;
      if (cut == Cut::headers) return fail(res, 431, text::headersTooLarge, json);
      if (cut == Cut::slow) return fail(res, 408, text::tooSlow, json);
      switch (res.status) {
        case 400: return fail(res, 400, text::malformed, json);
        case 404: return fail(res, 404, text::noSuchPage, json);
        case 405: return fail(res, 405, text::wrongMethod, json);
        case 413: return fail(res, 413, text::bodyTooLarge, json);
        case 414: return fail(res, 414, text::addressTooLong, json);
        default: return fail(res, res.status, std::to_string(res.status), json);
      }
    });
    http.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
      fail(res, 500, text::serverFailed, req.path.rfind("/api/", 0) == 0);
    });

    std::thread player([this] { playLoop(); });
    int port = o_.port;
    bool bound = false;
    // As in a URL: an IPv6 address in brackets, so its colons are not the port's.
    const std::string shown = o_.host.find(':') != std::string::npos ? "[" + o_.host + "]" : o_.host;
    if (port == 0) {
      port = http.bind_to_any_port(o_.host);
      bound = port > 0;
    } else {
      bound = http.bind_to_port(o_.host, port);
    }
    if (!bound) {
      stopPlayer(player);
      return refuse(format(text::cannotListen, shown.c_str(), o_.port));
    }
    std::printf(text::listening, shown.c_str(), port);
    std::fflush(stdout);
    running = &http;
    http_.store(&http);
    std::signal(SIGINT, onStop);
    std::signal(SIGTERM, onStop);
    http.listen_after_bind();
    running = nullptr;
    stopPlayer(player);
    http_.store(nullptr);
    return lost_.load() ? 2 : 0;
  }

 private:
  // One line on standard error: the operator's log.
  static void logError(const std::string& message) {
    const std::string line = msg::hill::errorLead + printable(message) + "\n";
    std::fputs(line.c_str(), stderr);
  }

  static int refuse(const std::string& message) {
    logError(message);
    return 2;
  }

  // The peer, or the last address of X-Forwarded-For when the peer is a
  // trusted proxy (the proxy appends the address it saw).
  std::string client(const httplib::Request& req) const {
    bool trusted = false;
    for (const std::string& p : o_.trustedProxies) trusted = trusted || p == req.remote_addr;
    if (!trusted || !req.has_header("X-Forwarded-For")) return req.remote_addr;
    std::string list = req.get_header_value("X-Forwarded-For");
    const std::size_t comma = list.rfind(',');
    std::string last = comma == std::string::npos ? list : list.substr(comma + 1);
    while (!last.empty() && last.front() == ' ') last.erase(last.begin());
    while (!last.empty() && last.back() == ' ') last.pop_back();
    return last.empty() || last.size() > 64 ? req.remote_addr : last;
  }

  template <typename F>
  void withStore(httplib::Response& res, bool json, F f) {
    std::string error;
    std::unique_ptr<Store> store = Store::open(o_.store, false, error);
    if (!store) {
      logError(error);
      return fail(res, 500, text::serverFailed, json);
    }
    f(*store);
  }

  template <typename F>
  void withHill(const httplib::Request& req, httplib::Response& res, bool json, F f) {
    withStore(res, json, [&](Store& s) {
      const std::optional<HillInfo> h = s.hill(req.matches[1].str());
      if (!h) return fail(res, 404, format(text::noSuchHill, req.matches[1].str().c_str()), json);
      f(s, *h);
    });
  }

  // The first round of a pair of members, as korvo-view's page: made once
  // from the stored sources and seed, then served from the cache. Making one
  // is a battle, so new ones are limited per address and made one at a time.
  void replay(const httplib::Request& req, httplib::Response& res, Store& s, const HillInfo& h) {
    const int64_t one = std::stoll(req.matches[2].str()), two = std::stoll(req.matches[3].str());
    const std::vector<Ranked> members = s.ranking(h);
    const Ranked* a = nullptr;
    const Ranked* b = nullptr;
    for (const Ranked& r : members) {
      if (r.warrior.seq == one) a = &r;
      if (r.warrior.seq == two) b = &r;
    }
    if (a == nullptr || b == nullptr || a == b) return fail(res, 404, text::noSuchPair, false);
    const std::optional<StoredPair> pair = s.pair(h, a->warrior.hash, b->warrior.hash);
    if (!pair) return fail(res, 404, text::noSuchPair, false);
    const bool aFirst = pair->first == a->warrior.hash;
    // A private hill's page and a public one's of the same pair differ.
    const std::string key = h.key + " " + pair->first + " " + pair->second + (h.open ? " shown" : " hidden");
    const auto answer = [&](const ReplayCache::Entry& e, const char* how) {
      res.set_header("X-Korvo-Replay", how);
      if (e.status != 200) return fail(res, e.status, text::replayTooLong, false);
      res.set_content(e.page, "text/html; charset=utf-8");
    };
    if (const std::optional<ReplayCache::Entry> kept = cache_.find(key)) return answer(*kept, "cached");
    if (view_.empty()) return fail(res, 503, text::noReplays, false);
    if (!replays_.allow(client(req))) return fail(res, 429, text::tooManyReplays, false);
    std::unique_lock<std::timed_mutex> turn(making_, std::defer_lock);
    if (!turn.try_lock_for(std::chrono::seconds(10))) {
      res.set_header("Retry-After", "5");
      return fail(res, 503, text::replayBusy, false);
    }
    // Made meanwhile by the request this one waited for.
    if (const std::optional<ReplayCache::Entry> kept = cache_.find(key)) return answer(*kept, "cached");
    ReplayOrder order;
    order.settings = h.settings;
    order.first = (aFirst ? a : b)->warrior.source;
    order.second = (aFirst ? b : a)->warrior.source;
    order.seed = pair->seed;
    order.hideCode = !h.open;
    const Replayed made = makeReplay(order, view_, REPLAY_SECONDS, ReplayCache::PAGE);
    if (made.kind == Replayed::Kind::failed) {
      logError(made.error);
      return fail(res, 500, text::serverFailed, false);
    }
    ReplayCache::Entry entry;
    if (made.kind == Replayed::Kind::tooLong) entry.status = 503;
    else entry.page = made.page;
    cache_.put(key, entry);
    answer(entry, "made");
  }

  void submit(const httplib::Request& req, httplib::Response& res, const std::string& source,
              const std::string& token, bool json) {
    if (source.empty()) return fail(res, 400, text::noSource, json);
    if (source.size() > SOURCE_LIMIT) return fail(res, 413, text::bodyTooLarge, json);
    if (token.size() > 128) return fail(res, 400, text::badToken, json);
    if (!submissions_.allow(client(req))) return fail(res, 429, text::tooManySubmissions, json);
    if (storeBytes() > o_.storeLimit) return fail(res, 507, text::storeFull, json);
    std::string error;
    if (!sameStore()) {
      logError(format(text::storeGone, o_.store.c_str()));
      return fail(res, 500, text::serverFailed, json);
    }
    std::unique_ptr<Store> store = Store::open(o_.store, true, error, false);
    if (!store) {
      logError(error);
      return fail(res, 500, text::serverFailed, json);
    }
    const std::optional<HillInfo> h = store->hill(req.matches[1].str());
    if (!h) return fail(res, 404, format(text::noSuchHill, req.matches[1].str().c_str()), json);
    // One submission at a time, so the cap on the queue is exact.
    std::unique_lock<std::mutex> one(submitting_);
    if (store->queued() >= o_.queueLimit) return fail(res, 503, text::queueFull, json);
    const Submitted s = store->submit(*h, source, "submission", token);
    one.unlock();
    if (!s.accepted) {
      // The store's own words (file names, SQLite's text) are for the operator.
      if (s.refusal == Refusal::storeFailed) {
        logError(s.error);
        return fail(res, 500, text::serverFailed, json);
      }
      const int status = s.refusal == Refusal::notAssembled ? 422 : s.refusal == Refusal::tooLarge ? 413 : 409;
      res.status = status;
      if (json)
        res.set_content(dumped(Json{{"error", s.error}, {"diagnostics", s.diagnostics}}), "application/json");
      else
        res.set_content(refusedPage(*h, s.error, s.diagnostics), "text/html; charset=utf-8");
      return;
    }
    wake();
    res.status = 202;
    if (json)
      res.set_content(dumped(Json{{"submission", s.warrior}, {"name", s.name}, {"token", s.token},
                                  {"state", "/api/submission/" + std::to_string(s.warrior)}}),
                      "application/json");
    else
      res.set_content(acceptedPage(*h, s), "text/html; charset=utf-8");
  }

  void wake() {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ = true;
    changed_.notify_all();
  }

  // The store's bytes on disk: the main file and its write-ahead log, which
  // holds the latest commits until they are folded into the main file.
  int64_t storeBytes() const {
    int64_t bytes = 0;
    for (const std::string& path : {o_.store, o_.store + "-wal"}) {
      struct stat st {};
      if (::stat(path.c_str(), &st) == 0) bytes += st.st_size;
    }
    return bytes;
  }

  // Whether the store's name still names the file the server opened. One
  // deleted or moved away would be written on unseen (an open handle keeps
  // an unlinked file), one put in its place is not the hills being served.
  bool sameStore() const {
    struct stat st {};
    return ::stat(o_.store.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
  }

  // The store is gone from under the server: it says so and stops, rather
  // than play into a deleted file or make a new empty one.
  void lose() {
    logError(format(text::storeGone, o_.store.c_str()));
    lost_.store(true);
    // The listener may not be running yet: ask until the server is done.
    while (!stop_.load()) {
      if (httplib::Server* h = http_.load()) h->stop();
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stop_.load(); });
    }
  }

  void playLoop() {
    std::string error;
    std::unique_ptr<Store> store;
    while (!stop_.load()) {
      if (!sameStore()) return lose();
      if (!store) store = Store::open(o_.store, true, error, false);
      // Between challenges too: a long queue is not played on into a lost file.
      const auto check = [this](int64_t) {
        if (!sameStore()) halt_.store(true);
      };
      if (!store || !store->playQueue(o_.threads, error, &halt_, check)) logError(error);
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait_for(lock, std::chrono::seconds(2), [this] { return pending_ || stop_.load(); });
      pending_ = false;
    }
  }

  void stopPlayer(std::thread& player) {
    stop_.store(true);
    halt_.store(true);
    wake();
    player.join();
  }

  static constexpr int REPLAY_SECONDS = 60;

  ServeOptions o_;
  std::map<std::string, PlayFile> play_;
  RateLimit submissions_, requests_, replays_;
  std::string view_;  // the korvo-view that makes replays; "" when there is none
  ReplayCache cache_;
  std::timed_mutex making_;
  std::mutex mutex_, submitting_;
  std::condition_variable changed_;
  bool pending_ = false;
  std::atomic<bool> stop_{false}, halt_{false}, lost_{false};
  std::atomic<httplib::Server*> http_{nullptr};
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace

int serve(const ServeOptions& options) {
  // SQLite counts every allocation under one lock for the whole process;
  // with a connection per request, that lock made the workers take turns.
  // It must be set before SQLite starts, and nothing here reads the counts.
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  Server server(options);
  return server.run();
}

}  // namespace korvo::hill::keep
