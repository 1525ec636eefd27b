// Every mobile number and amount field of the app, typed into through the keyboard path: a letter is
// not entered, and the field says why under itself.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "platform/ui/Input.h"

namespace talvine::testing {
namespace {

using nlohmann::json;

// The field's text and note as automation mode dumps them.
json described(AppHarness& app, const std::string& path) {
    const std::function<json(const json&)> find = [&](const json& node) -> json {
        if (node.value("path", "") == path) return node;
        for (const json& child : node.value("children", json::array()))
            if (json hit = find(child); !hit.is_null()) return hit;
        return nullptr;
    };
    const json dump = app.send({{"cmd", "dump"}});
    for (const json& root : dump["objects"])
        if (json hit = find(root); !hit.is_null()) return hit;
    return nullptr;
}

void typeLetterAmongDigits(AppHarness& app, const std::string& path, const std::string& note) {
    SCOPED_TRACE(path);
    app.tap(path);
    ui::typeText("98");
    ui::typeText("x"); // a key press
    ui::typeText("7");
    ui::typeText("6-5a"); // pasted
    const json field = described(app, path);
    EXPECT_EQ(field.value("text", ""), "98765");
    EXPECT_EQ(field.value("note", ""), note);
}

TEST(NumberFields, EveryMobileNumberAndAmountFieldTakesOnlyDigitsAndSaysWhy) {
    AppHarness app;
    app.launch("Register");
    app.engine.advance(0.1);
    const std::string digits = "Only digits can be entered here.";
    typeLetterAmongDigits(app, "Canvas/RegisterPanel/Mobile", digits);
    app.screenshot("register-mobile-digits-only.png");

    // A number of letters never reaches the form: the Register button asks for the number.
    app.type("Canvas/RegisterPanel/Name", "Asha");
    app.type("Canvas/RegisterPanel/Mobile", "nine eight seven");
    app.type("Canvas/RegisterPanel/Password", "open sesame");
    app.tap("Canvas/RegisterPanel/RegisterButton");
    EXPECT_EQ(app.messageBox(), (std::pair<std::string, std::string>{"Error", "Enter your mobile number."}));
    lobby::MessagePanel::getInstance()->hidePanel();

    app.tap("Canvas/RegisterPanel/ShowLogin");
    typeLetterAmongDigits(app, "Canvas/LoginPanel/Mobile", digits);

    app.user().ID = 42;
    app.user().Coin = 500;
    app.launch("Lobby");
    app.engine.frame(0);
    app.tap("Canvas/TopBar/Menu");
    app.tap("Canvas/MenuPanel/Card/Withdraw");
    typeLetterAmongDigits(app, "Canvas/WithDrawPanel/Card/Number", digits);
    typeLetterAmongDigits(app, "Canvas/WithDrawPanel/Card/Amount", "Only whole numbers can be entered here.");
    app.screenshot("withdraw-amount-whole-numbers-only.png");
}

} // namespace
} // namespace talvine::testing
