// hill/keep/serve.cpp - the HTTP server. One thread plays the queue, one
// challenge at a time in order; the library's pool answers requests, each on
// its own read connection to the store, so pages answer while a battle runs.
#include "hill/keep/serve.h"

#include <httplib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "hill/keep/pages.h"
#include "hill/keep/store.h"
#include "hill/reports.h"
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

std::string dumped(const Json& j) { return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n"; }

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
      : o_(o), submissions_(o.submissionsPerMinute), requests_(o.requestsPerMinute) {}

  int run() {
    std::string error;
    {
      std::unique_ptr<Store> store = Store::open(o_.store, true, error);
      if (!store) return refuse(error);
    }
    httplib::Server http;
    http.set_payload_max_length(SOURCE_LIMIT + 16 * 1024);  // a source and a form around it
    http.set_read_timeout(10, 0);
    http.set_write_timeout(10, 0);
    http.set_idle_interval(0, 100000);
    http.set_keep_alive_max_count(20);
    http.set_keep_alive_timeout(5);
    http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      if (!requests_.allow(client(req))) {
        fail(res, 429, text::tooManyRequests, req.path.rfind("/api/", 0) == 0);
        return httplib::Server::HandlerResponse::Handled;
      }
      res.set_header("X-Content-Type-Options", "nosniff");
      res.set_header("Content-Security-Policy",
                     "default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src data:; "
                     "form-action 'self'; frame-ancestors 'none'");
      return httplib::Server::HandlerResponse::Unhandled;
    });
    http.Get("/", [this](const httplib::Request&, httplib::Response& res) {
      withStore(res, false, [&](Store& s) { res.set_content(hillsPage(s), "text/html; charset=utf-8"); });
    });
    http.Get(R"(/hill/([A-Za-z0-9._-]{1,32}))", [this](const httplib::Request& req, httplib::Response& res) {
      withHill(req, res, false, [&](Store& s, const HillInfo& h) {
        res.set_content(rankingPage(s, h), "text/html; charset=utf-8");
      });
    });
    http.Get(R"(/hill/([A-Za-z0-9._-]{1,32})/history)", [this](const httplib::Request& req, httplib::Response& res) {
      withHill(req, res, false, [&](Store& s, const HillInfo& h) {
        res.set_content(historyPage(h, s.history(h)), "text/html; charset=utf-8");
      });
    });
    http.Get(R"(/hill/([A-Za-z0-9._-]{1,32})/warrior/([0-9]{1,9}))",
             [this](const httplib::Request& req, httplib::Response& res) {
               withHill(req, res, false, [&](Store& s, const HillInfo& h) {
                 const std::string page = warriorPageBySeq(s, h, std::stoll(req.matches[2].str()));
                 if (page.empty()) return fail(res, 404, text::noSuchWarrior, false);
                 res.set_content(page, "text/html; charset=utf-8");
               });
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
    http.Post(R"(/api/hill/([A-Za-z0-9._-]{1,32}))", [this](const httplib::Request& req, httplib::Response& res) {
      submit(req, res, req.body, req.get_header_value("X-Token"), true);
    });
    http.Get(R"(/api/submission/([0-9]{1,18}))", [this](const httplib::Request& req, httplib::Response& res) {
      withStore(res, true, [&](Store& s) {
        const std::optional<Json> state = submissionJson(s, std::stoll(req.matches[1].str()));
        if (!state) return fail(res, 404, text::noSuchSubmission, true);
        res.set_content(dumped(*state), "application/json");
      });
    });
    http.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
      if (!res.body.empty()) return;
      const bool json = req.path.rfind("/api/", 0) == 0;
      fail(res, res.status, res.status == 413 ? std::string(text::bodyTooLarge) : std::to_string(res.status), json);
    });
    http.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
      fail(res, 500, text::serverFailed, req.path.rfind("/api/", 0) == 0);
    });

    std::thread player([this] { playLoop(); });
    int port = o_.port;
    bool bound = false;
    if (port == 0) {
      port = http.bind_to_any_port(o_.host);
      bound = port > 0;
    } else {
      bound = http.bind_to_port(o_.host, port);
    }
    if (!bound) {
      stopPlayer(player);
      return refuse(format(text::cannotListen, o_.host.c_str(), o_.port));
    }
    std::printf(text::listening, o_.host.c_str(), port);
    std::fflush(stdout);
    running = &http;
    std::signal(SIGINT, onStop);
    std::signal(SIGTERM, onStop);
    http.listen_after_bind();
    running = nullptr;
    stopPlayer(player);
    return 0;
  }

 private:
  static int refuse(const std::string& message) {
    std::fputs(msg::hill::errorLead, stderr);
    std::fputs(message.c_str(), stderr);
    std::fputs("\n", stderr);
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
    if (!store) return fail(res, 500, text::serverFailed, json);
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

  void submit(const httplib::Request& req, httplib::Response& res, const std::string& source,
              const std::string& token, bool json) {
    if (source.empty()) return fail(res, 400, text::noSource, json);
    if (source.size() > SOURCE_LIMIT) return fail(res, 413, text::bodyTooLarge, json);
    if (token.size() > 128) return fail(res, 400, text::badToken, json);
    if (!submissions_.allow(client(req))) return fail(res, 429, text::tooManySubmissions, json);
    struct stat st {};
    if (::stat(o_.store.c_str(), &st) == 0 && st.st_size > o_.storeLimit) return fail(res, 507, text::storeFull, json);
    std::string error;
    std::unique_ptr<Store> store = Store::open(o_.store, true, error);
    if (!store) return fail(res, 500, text::serverFailed, json);
    const std::optional<HillInfo> h = store->hill(req.matches[1].str());
    if (!h) return fail(res, 404, format(text::noSuchHill, req.matches[1].str().c_str()), json);
    if (store->queued() >= o_.queueLimit) return fail(res, 503, text::queueFull, json);
    const Submitted s = store->submit(*h, source, "submission", token);
    if (!s.accepted) {
      const int status = s.error.find("assemble") != std::string::npos ? 422 : 409;
      if (json) {
        res.status = status;
        res.set_content(dumped(Json{{"error", s.error}, {"diagnostics", s.diagnostics}}), "application/json");
      } else {
        res.status = status;
        res.set_content(refusedPage(*h, s.error, s.diagnostics), "text/html; charset=utf-8");
      }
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

  void playLoop() {
    std::string error;
    std::unique_ptr<Store> store = Store::open(o_.store, true, error);
    while (!stop_.load()) {
      if (store && !store->playQueue(o_.threads, error, &stop_)) {
        std::fputs(msg::hill::errorLead, stderr);
        std::fputs(error.c_str(), stderr);
        std::fputs("\n", stderr);
      }
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait_for(lock, std::chrono::seconds(2), [this] { return pending_ || stop_.load(); });
      pending_ = false;
    }
  }

  void stopPlayer(std::thread& player) {
    stop_.store(true);
    wake();
    player.join();
  }

  ServeOptions o_;
  RateLimit submissions_, requests_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool pending_ = false;
  std::atomic<bool> stop_{false};
};

}  // namespace

int serve(const ServeOptions& options) {
  Server server(options);
  return server.run();
}

}  // namespace korvo::hill::keep
