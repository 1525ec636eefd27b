#pragma once
// A server program run by a test: its standard output and error read on a thread (so the pipe never
// fills) and kept for a failing test's message; its port comes from its "listening on 127.0.0.1:PORT" line.
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace talvine::test {

class ServerChild {
public:
    ServerChild() = default;
    ~ServerChild(); // SIGKILL when still running
    ServerChild(const ServerChild&) = delete;
    ServerChild& operator=(const ServerChild&) = delete;

    // Runs argv (argv[0] is the program's path) and waits at most 20 s for its "listening on" line: the
    // port, or 0 when the program ended or stayed silent (output() says why).
    unsigned short start(std::vector<std::string> argv);
    // Sends signal (0: none, for a program that ends by itself), waits for the exit and the end of the
    // output: the wait status, or -1 when nothing was running.
    int stop(int signal);
    // Sends signal and goes on (SIGSTOP and SIGCONT hold the program still and let it go on).
    void signal(int signal);
    bool running() const { return pid_ > 0; }
    std::string output();
    // The port of the last "MARKPORT" line of its output (mark such as "metrics on 127.0.0.1:"); 0 without one.
    unsigned short loggedPort(const std::string& mark);

private:
    int pid_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::string output_;
};

} // namespace talvine::test
