/*
 * Runs a real nginx as a child process for the replica tests. The constructor makes a private
 * folder and calls start(), which picks a port, writes the configuration, forks nginx and waits
 * until it accepts connections or exits. stop() ends the child and reaps it; the destructor calls
 * it before removing the folder, which nginx uses while it runs. pid_ is positive only while there
 * is a child still to be reaped.
 */
#include "NginxBalancer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "ChildProcess.h"
#include "Eventually.h"
#include "LoopbackPort.h"

namespace talvine::test {

namespace fs = std::filesystem;

namespace {

// Prefers the full path, since /usr/sbin is often not on an ordinary user's PATH.
const char* nginxProgram() {
    return ::access("/usr/sbin/nginx", X_OK) == 0 ? "/usr/sbin/nginx" : "nginx";
}

bool accepts(unsigned short port) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

} // namespace

NginxBalancer::NginxBalancer(const std::vector<unsigned short>& backends) {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("talvine-nginx-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(dir_);
    // nginx's workers run as an unprivileged user when the test runs as root: they need to reach the folder.
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    // A port found free can be taken by another process before nginx binds it, so each attempt
    // picks a new port and rewrites the configuration.
    for (int attempt = 0; attempt < 5; ++attempt)
        if (start(backends)) return;
    // The log lies in the folder removed below, so it is read first to go into the exception.
    std::string log = errorLog();
    stop();
    fs::remove_all(dir_);
    throw std::runtime_error("nginx did not start: " + log);
}

NginxBalancer::~NginxBalancer() {
    stop();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(dir_, ec);
}

std::string NginxBalancer::errorLog() const {
    std::ifstream in(dir_ / "error.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool NginxBalancer::start(const std::vector<unsigned short>& backends) {
    port_ = freeLoopbackPort();
    const std::string d = dir_.string();
    std::ofstream conf(dir_ / "nginx.conf", std::ios::trunc);
    // "daemon off" keeps nginx in the foreground, so the forked process stays the master and pid_
    // is the one to signal and wait for.
    conf << "worker_processes 1;\ndaemon off;\nmaster_process on;\npid " << d << "/nginx.pid;\nerror_log " << d
         << "/error.log;\nevents { worker_connections 1024; }\nhttp {\n    access_log off;\n";
    // nginx's built-in temp paths may not be writable for the user running the test, so all of
    // them are moved into the folder.
    for (const char* t : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
        conf << "    " << t << "_temp_path " << d << "/tmp-" << t << ";\n";
    conf << "    upstream backends {\n";
    // A backend that refuses connections rests for a second before it is tried again.
    for (auto p : backends) conf << "        server 127.0.0.1:" << p << " max_fails=1 fail_timeout=1s;\n";
    // Kept-alive connections to the backends also need HTTP/1.1 and the emptied Connection header
    // set below; without these nginx would ask for each connection to be closed.
    conf << "        keepalive 32;\n    }\n"
            "    server {\n        listen 127.0.0.1:"
         << port_
         << ";\n"
            "        client_max_body_size 16k;\n"
            "        location / {\n"
            "            proxy_pass http://backends;\n"
            "            proxy_http_version 1.1;\n"
            "            proxy_set_header Connection \"\";\n"
            "            proxy_set_header Host $host;\n"
            // The client's own address, whatever header it sent: nginx is the first hop.
            "            proxy_set_header X-Forwarded-For $remote_addr;\n"
            "            proxy_bind "
         << kUpstreamAddress
         << ";\n"
            "            proxy_connect_timeout 2s;\n"
            "            proxy_read_timeout 30s;\n"
            // The default: another backend only when the request could not be sent; a request a backend
            // may have carried out (a POST sent) is never repeated on another.
            "            proxy_next_upstream error timeout;\n"
            "        }\n    }\n}\n";
    conf.close();
    std::string program = nginxProgram(), confPath = d + "/nginx.conf";
    pid_ = ::fork();
    if (pid_ == 0) execChild({program, "-c", confPath, "-p", d, "-e", d + "/error.log"});
    bool exited = false;
    const bool up = eventually([&] {
        int st = 0;
        // WNOHANG makes this a poll: it returns the pid once nginx has exited, which ends the wait
        // early. The exit is checked before the port, because another process holding the port
        // would accept connections too.
        exited = ::waitpid(pid_, &st, WNOHANG) == pid_;
        return exited || accepts(port_);
    });
    if (exited) {
        // waitpid has already reaped the child, so its pid may be reused and stop() must not
        // signal it.
        pid_ = -1;
        return false;
    }
    // Still running but not accepting in time: it is ended here, so the next attempt starts
    // without a leftover child.
    if (!up) stop();
    return up;
}

void NginxBalancer::stop() {
    // Makes a call without a child harmless: kill() with -1 would signal every process this user
    // may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

} // namespace talvine::test
