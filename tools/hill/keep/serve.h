// hill/keep/serve.h - kept hills over HTTP: pages, a submission form and a
// JSON API, for strangers behind a reverse proxy.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace korvo::hill::keep {

struct ServeOptions {
  std::string store;
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: any free port (printed)
  std::vector<std::string> trustedProxies;  // their X-Forwarded-For names the client
  int64_t queueLimit = 100;                 // challenges waiting, in total; 503 beyond
  int64_t storeLimit = int64_t{1} << 30;    // bytes of the store file; 507 beyond
  int submissionsPerMinute = 6;             // per client address
  int requestsPerMinute = 600;              // per client address, every request
  int replaysPerMinute = 10;                // per client address, replays not yet made
  int requestSeconds = 20;                  // to read one request, however slowly it comes
  int threads = 0;                          // for the challenges; 0: every core
  std::string playFolder;                   // the browser page's built folder, served under /play/; "" for none
};

// Runs until SIGINT or SIGTERM; returns the exit status.
int serve(const ServeOptions& options);

}  // namespace korvo::hill::keep
