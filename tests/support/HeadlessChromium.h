#pragma once
// A real headless Chromium driven through chromedriver (WebDriver over loopback HTTP), for tests of
// web pages: open an address, read and click elements, save what the page shows as a PNG.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace talvine::server {
class LoopbackClient;
}

namespace talvine::test {

class HeadlessChromium {
public:
    // Empty when chromium or chromedriver is not installed (a test then skips).
    static std::string browserPath();
    static std::string driverPath();

    // Starts chromedriver and a browser session with a window of width x height pixels.
    HeadlessChromium(int width = 720, int height = 1280);
    // A phone's screen instead: its viewport in CSS pixels, its pixel ratio, touch input.
    struct Phone {
        int width = 390;
        int height = 844;
        double pixelRatio = 3;
    };
    explicit HeadlessChromium(Phone phone);
    ~HeadlessChromium();
    HeadlessChromium(const HeadlessChromium&) = delete;
    HeadlessChromium& operator=(const HeadlessChromium&) = delete;

    bool ready() const { return !session_.empty(); }
    void open(const std::string& url);
    std::string url();
    std::string element(const std::string& css); // the element's reference, "" when there is none
    std::string text(const std::string& css);
    void click(const std::string& css);
    void type(const std::string& css, const std::string& text); // replaces the field's value
    // Polls (real time) until the element's text contains part; the last text read.
    std::string waitForText(const std::string& css, const std::string& part,
                            std::chrono::milliseconds limit = std::chrono::seconds(10));
    bool screenshot(const std::filesystem::path& file);
    // Runs a script's body in the page (its arguments as `arguments`); what it returns.
    nlohmann::json script(const std::string& body, const nlohmann::json& args = nlohmann::json::array());
    // A finger's tap at a point of the viewport (CSS pixels), through the browser's touch input.
    void touch(double x, double y);
    // A finger drawn from one point of the viewport to another (CSS pixels) in small steps, then lifted.
    void swipe(double x0, double y0, double x1, double y1);
    // Keys typed into the element that has the focus.
    void typeIntoFocus(const std::string& text);
    // The browser's windows and tabs (their handles), the one in use, and a switch to another; closes the
    // one in use.
    std::vector<std::string> windows();
    std::string window();
    void switchTo(const std::string& handle);
    void closeWindow();

private:
    void start(int width, int height, const nlohmann::json& mobileEmulation);
    nlohmann::json call(const std::string& method, const std::string& path,
                        const nlohmann::json& body = nlohmann::json::object());

    std::filesystem::path profile_;
    unsigned short port_ = 0;
    int pid_ = -1;
    std::unique_ptr<server::LoopbackClient> client_;
    std::string session_;
};

} // namespace talvine::test
