/*
 * Runs the app as a child process with pipes on its standard input and output, and exchanges lines
 * of JSON with it. post() writes a command and answer() takes the oldest unread reply, so replies
 * are read in the order of the posts; send() does both. finish() ends and reaps the child, and the
 * destructor relies on it. The free functions at the end search a dump answer for nodes.
 */
#include "AppProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include "ChildProcess.h"
#include "Eventually.h"

namespace talvine::e2e {

using nlohmann::json;
namespace {
using Clock = std::chrono::steady_clock;
} // namespace

AppProcess::AppProcess(std::string name, const std::vector<std::string>& args, const std::filesystem::path& errorFile)
    : name_(std::move(name)) {
    std::signal(SIGPIPE, SIG_IGN); // an app that ended makes a write fail, not the test
    int toApp[2], fromApp[2];
    // On failure pid_, in_ and out_ stay -1: post() then does nothing and answer() fails at once.
    if (::pipe(toApp) != 0 || ::pipe(fromApp) != 0) return;
    const std::string program = std::string(TALVINE_BIN_DIR) + "/talvine";
    std::vector<std::string> argv = {program, "--headless", "--automation"};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(toApp[0], 0);
        ::dup2(fromApp[1], 1);
        const int err = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err >= 0) ::dup2(err, 2);
        test::execChild(argv);
    }
    ::close(toApp[0]);
    ::close(fromApp[1]);
    // With the test's copies of the app's pipe ends closed, the read in answer() can see end of
    // file when the app ends, rather than wait out the limit.
    in_ = toApp[1];
    out_ = fromApp[0];
}

AppProcess::~AppProcess() {
    finish();
}

int AppProcess::finish() {
    // A second call, such as the destructor's after a test's own, returns the stored status: pid_
    // is -1 once the child is reaped.
    if (pid_ <= 0) return status_;
    post({{"cmd", "quit"}});
    if (in_ >= 0) ::close(in_);
    in_ = -1;
    int status = 0;
    const bool exited =
        test::eventually([&] { return ::waitpid(pid_, &status, WNOHANG) != 0; }, std::chrono::seconds(10));
    if (!exited) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
    const bool killed = !exited;
    pid_ = -1;
    if (out_ >= 0) ::close(out_);
    out_ = -1;
    status_ = !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
}

void AppProcess::post(const json& command) {
    if (in_ < 0) return;
    const std::string line = command.dump() + "\n";
    std::size_t done = 0;
    while (done < line.size()) {
        const auto n = ::write(in_, line.data() + done, line.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

json AppProcess::answer(double limitSeconds) {
    const auto until =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limitSeconds));
    for (;;) {
        if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
            json j = json::parse(buffer_.substr(0, nl), nullptr, false);
            // Bytes after the newline stay for the next call, since one read can bring several
            // answers.
            buffer_.erase(0, nl + 1);
            if (j.is_discarded()) return {{"ok", false}, {"error", name_ + ": an answer that is not JSON"}};
            return j;
        }
        // Reached only without a complete line in the buffer, so an answer already read is
        // returned even when the time is up.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0 || out_ < 0) return {{"ok", false}, {"error", name_ + ": no answer in time"}};
        pollfd p{out_, POLLIN, 0};
        // A timeout or an interrupted poll goes round again, and the time check above decides.
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char chunk[65536];
        const auto n = ::read(out_, chunk, sizeof chunk);
        if (n <= 0) return {{"ok", false}, {"error", name_ + ": the app ended"}};
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

json AppProcess::send(const json& command, double limitSeconds) {
    post(command);
    return answer(limitSeconds);
}

namespace {
const json* walk(const json& nodes, const std::string& path) {
    if (!nodes.is_array()) return nullptr;
    for (const json& n : nodes) {
        const std::string at = n.value("path", "");
        if (at == path) return &n;
        // The added slash keeps the descent to true ancestors: for "A/BC/D", node "A/B" gives
        // "A/B/", which differs from "A/BC", and is skipped.
        if (path.compare(0, at.size() + 1, at + "/") == 0 && n.contains("children"))
            if (const json* hit = walk(n["children"], path)) return hit;
    }
    return nullptr;
}
void collect(const json& nodes, const std::string& name, std::vector<const json*>& out) {
    if (!nodes.is_array()) return;
    for (const json& n : nodes) {
        if (n.value("name", "") == name) out.push_back(&n);
        if (n.contains("children")) collect(n["children"], name, out);
    }
}
} // namespace

// The result points into dump, which must outlive it.
const json* nodeAt(const json& dump, const std::string& path) {
    return dump.contains("objects") ? walk(dump["objects"], path) : nullptr;
}

std::vector<const json*> nodesNamed(const json& dump, const std::string& name) {
    std::vector<const json*> out;
    if (dump.contains("objects")) collect(dump["objects"], name, out);
    return out;
}

} // namespace talvine::e2e
