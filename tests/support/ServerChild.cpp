/*
 * Forks a program with both output streams on one pipe and lets a reader thread collect the text.
 * The thread hands the port to start() through a promise, fulfilled exactly once: by the
 * announcement or by the end of the output. The mutex guards the collected text, which the thread
 * and the test share.
 */
#include "ServerChild.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <future>
#include <memory>

#include "ChildProcess.h"

namespace talvine::test {

ServerChild::~ServerChild() {
    stop(SIGKILL);
}

unsigned short ServerChild::start(std::vector<std::string> argv) {
    // Ends an earlier program and joins its reader, so one object can start several programs in
    // turn.
    stop(SIGKILL);
    int fds[2];
    if (::pipe(fds) != 0) return 0;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        execChild(std::move(argv));
    }
    ::close(fds[1]);
    {
        std::lock_guard lock(mutex_);
        output_.clear();
    }
    // Shared with the thread, because start() may time out and return while the reader still has
    // to fulfil the promise.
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
            // Waits for the line's end, since a read may split the number: "80" followed by "80\n"
            // must give 8080, not 80.
            if (!told && at != std::string::npos && output_.find('\n', at) != std::string::npos) {
                told = true;
                ready->set_value(static_cast<unsigned short>(std::stoi(output_.substr(at + mark.size()))));
            }
        }
        ::close(fd);
        // Output that ends without the line releases start() at once instead of after the full
        // timeout.
        if (!told) ready->set_value(0);
    });
    if (port.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return 0;
    return port.get();
}

int ServerChild::stop(int signal) {
    int status = -1;
    if (pid_ > 0) {
        if (signal) ::kill(pid_, signal);
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    // The reader finishes when the pipe's last writer closes, so joining comes after the wait for
    // the exit.
    if (reader_.joinable()) reader_.join();
    return status;
}

void ServerChild::signal(int signal) {
    if (pid_ > 0) ::kill(pid_, signal);
}

std::string ServerChild::output() {
    std::lock_guard lock(mutex_);
    return output_;
}

unsigned short ServerChild::loggedPort(const std::string& mark) {
    const std::string text = output();
    // The last match counts, so a port logged again later replaces the earlier one.
    const auto at = text.rfind(mark);
    return at == std::string::npos ? 0 : static_cast<unsigned short>(std::stoi(text.substr(at + mark.size())));
}

} // namespace talvine::test
