#pragma once
// The real talvine program in automation mode as a child process: one JSON command a line in, one JSON
// answer a line out. Every answer is awaited with a real-time limit, so a test never hangs on the app.
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace talvine::e2e {

class AppProcess {
public:
    // talvine --headless --automation with these arguments; its standard error goes to errorFile.
    AppProcess(std::string name, const std::vector<std::string>& args, const std::filesystem::path& errorFile);
    ~AppProcess(); // finish()
    // "quit", then the process is waited for (killed if it does not end within 10 s): its exit status, -1
    // when it had to be killed or did not exit by itself (a sanitizer's report makes it non-zero).
    int finish();
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    const std::string& name() const { return name_; }
    // Writes one command; its answer is read with answer(), so two apps can work at once.
    void post(const nlohmann::json& command);
    // The next answer; {"ok":false,"error":"..."} when none came within the limit or the app ended.
    nlohmann::json answer(double limitSeconds = 90);
    nlohmann::json send(const nlohmann::json& command, double limitSeconds = 90);

private:
    std::string name_;
    int pid_ = -1;
    int status_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
};

// The shown object tree of a "dump" answer: the node at a path, or nullptr (also for a hidden one).
const nlohmann::json* nodeAt(const nlohmann::json& dump, const std::string& path);
// Every shown node whose name is name, in tree order.
std::vector<const nlohmann::json*> nodesNamed(const nlohmann::json& dump, const std::string& name);

} // namespace talvine::e2e
