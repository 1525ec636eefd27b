#include "ArenaProcess.h"
#include "ChildProcess.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <future>
#include <sys/wait.h>
#include <unistd.h>

namespace talvine::e2e {

ArenaProcess::ArenaProcess(unsigned short backendPort, const std::filesystem::path& secretFile,
                           const nlohmann::json& settings, const std::filesystem::path& dir) {
    const auto config = dir / "arena.json";
    std::ofstream(config) << settings.dump(2);
    std::vector<std::string> argv = {std::string(TALVINE_BIN_DIR) + "/talvine-arena",
                                     "--listen",
                                     "127.0.0.1:0",
                                     "--backend-url",
                                     "http://127.0.0.1:" + std::to_string(backendPort),
                                     "--internal-secret-file",
                                     secretFile.string(),
                                     "--config",
                                     config.string()};
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        execChild(argv);
    }
    ::close(fds[1]);
    auto ready = std::make_shared<std::promise<unsigned short>>();
    auto port = ready->get_future();
    reader_ = std::thread([this, fd = fds[0], ready] {
        const std::string mark = "listening on 127.0.0.1:";
        bool told = false;
        char chunk[4096];
        ssize_t n;
        while ((n = ::read(fd, chunk, sizeof chunk)) > 0) {
            std::lock_guard lock(mutex_);
            output_.append(chunk, static_cast<std::size_t>(n));
            const auto at = output_.find(mark);
            if (!told && at != std::string::npos && output_.find('\n', at) != std::string::npos) {
                told = true;
                ready->set_value(static_cast<unsigned short>(std::stoi(output_.substr(at + mark.size()))));
            }
        }
        ::close(fd);
        if (!told) ready->set_value(0);
    });
    if (port.wait_for(std::chrono::seconds(20)) == std::future_status::ready) port_ = port.get();
}

ArenaProcess::~ArenaProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    if (reader_.joinable()) reader_.join();
}

std::string ArenaProcess::output() {
    std::lock_guard lock(mutex_);
    return output_;
}

} // namespace talvine::e2e
