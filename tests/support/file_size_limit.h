// Lets writes past `bytes` fail with EFBIG for the lifetime of the object, the way a full
// disk fails them; it holds for root as well.
#pragma once

#include <sys/resource.h>

#include <csignal>

class file_size_limit {
  public:
    explicit file_size_limit(rlim_t bytes) {
        old_handler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_limit);
        rlimit limit = old_limit;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~file_size_limit() {
        setrlimit(RLIMIT_FSIZE, &old_limit);
        std::signal(SIGXFSZ, old_handler);
    }
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;

  private:
    rlimit old_limit;
    void (*old_handler)(int);
};
