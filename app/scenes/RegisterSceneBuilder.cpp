// The first scene: start screen, registration, login, one-time password and the avatar chooser.
#include "account/AvatarPanel.h"
#include "account/GoogleLoginScript.h"
#include "account/LoginScript.h"
#include "account/OTPManager.h"
#include "account/Register.h"
#include "account/StartUp.h"
#include "platform/resources/Resources.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Layout.h"
#include "scenes/FieldLimits.h"
#include "scenes/LobbyPanels.h"
#include "scenes/Scenes.h"
#include "scenes/UiKit.h"

namespace talvine::scenes {

using engine::GameObject;
using Content = ui::InputField::ContentType;

namespace {
constexpr engine::Vec2 kField{560, 86};

ui::InputField* field(GameObject& parent, const std::string& name, const std::string& placeholder, float y,
                      Content type, FieldLimit limit) {
    auto* f = kit::inputField(parent, name, placeholder, {0, y}, kField, type).getComponent<ui::InputField>();
    limit.applyTo(*f);
    return f;
}

// A line of text that works as a button ("Already have an account? Login").
GameObject& link(GameObject& parent, const std::string& name, const std::string& text, engine::Vec2 position) {
    GameObject& o = kit::label(parent, name, text, position, {620, 60}, 28, kit::palette::textOnDark, true);
    o.addComponent<ui::Button>();
    return o;
}

// A dimmed cover with a turning icon, hidden until a request is under way.
GameObject& loadingCover(GameObject& parent, const std::string& name) {
    GameObject& cover = kit::dimmer(parent, name);
    loadingIcon(cover, {0, 0}, 120);
    cover.setActive(false);
    return cover;
}

account::Register& registrationPanel(GameObject& root) {
    GameObject& card = kit::panel(root, "RegisterPanel", {0, 150}, {640, 780});
    auto& reg = card.addComponent<account::Register>();
    kit::label(card, "Title", "Create your account", {0, -330}, {560, 60}, 40, kit::palette::textOnLight, true);
    GameObject& avatar = kit::picture(card, "Avatar", "Avatar/Avatar (6)", {0, -222}, {132, 132});
    avatar.addComponent<ui::Button>().onClick([&reg] { reg.chooseAvatar(); });
    reg.AatarImage = avatar.getComponent<ui::Image>();
    kit::label(card, "AvatarHint", "Tap to choose your avatar", {0, -138}, {500, 36}, 22, kit::palette::textMuted);
    reg.Name = field(card, "Name", "Your name", -68, Content::Standard, kNameLimit);
    reg.mobile = field(card, "Mobile", "Mobile number (10 digits)", 30, Content::Phone, kMobileLimit);
    reg.password = field(card, "Password", "Password", 128, Content::Password, kPasswordLimit);
    reg.referal = field(card, "Referral", "Referral code (optional)", 226, Content::Standard, kReferralLimit);
    kit::onTap(kit::button(card, "RegisterButton", "Register", {0, 326}, {420, 98}, kit::ButtonStyle::Green, 36),
               [&reg] { reg.register_(); });
    return reg;
}

account::LoginScript& loginPanel(GameObject& root) {
    GameObject& card = kit::panel(root, "LoginPanel", {0, 110}, {640, 700});
    auto& login = card.addComponent<account::LoginScript>();
    kit::label(card, "Title", "Welcome back", {0, -262}, {560, 60}, 40, kit::palette::textOnLight, true);
    login.mobile = field(card, "Mobile", "Mobile number", -160, Content::Phone, kMobileLimit);
    login.password = field(card, "Password", "Password", -62, Content::Password, kPasswordLimit);
    kit::onTap(kit::button(card, "LoginButton", "Login", {0, 48}, {420, 98}, kit::ButtonStyle::Green, 36),
               [&login] { login.login(); });
    kit::label(card, "Or", "or", {0, 128}, {200, 40}, 26, kit::palette::textMuted);
    GameObject& google =
        kit::button(card, "GoogleButton", "Sign in with Google", {0, 212}, {420, 92}, kit::ButtonStyle::Blue, 30);
    auto& googleScript = card.addComponent<account::GoogleLoginScript>();
    googleScript.webClientId = settings::Settings::current().googleWebClientId;
    googleScript.loginAction = &login;
    kit::onTap(google, [&googleScript] { googleScript.SignInWithGoogle(); });
    GameObject& info = kit::label(card, "Info", "", {0, 298}, {580, 84}, 19, kit::palette::textMuted);
    info.getComponent<ui::Text>()->valign = render::VAlign::Bottom;
    googleScript.infoText = info.getComponent<ui::Text>();
    return login;
}

account::OTPManager& otpPanel(GameObject& root) {
    GameObject& holder = root.addChild("OTP");
    auto& otp = holder.addComponent<account::OTPManager>();
    GameObject& cover = kit::dimmer(holder, "OTPPanel");
    GameObject& card = kit::panel(cover, "Card", {0, 0}, {620, 600});
    kit::label(card, "Title", "Verify your number", {0, -236}, {540, 60}, 38, kit::palette::textOnLight, true);
    kit::label(card, "Info", "Enter the code we sent to your phone by text message.", {0, -160}, {520, 80}, 26,
               kit::palette::textMuted);
    otp.UserPanel = field(card, "Code", "One-time password", -56, Content::IntegerNumber, kCodeLimit);
    kit::onTap(kit::button(card, "VerifyButton", "Verify", {0, 56}, {400, 96}, kit::ButtonStyle::Green, 34),
               [&otp] { otp.UserAction(); });
    otp.Timer =
        kit::label(card, "Timer", "", {0, 140}, {520, 44}, 26, kit::palette::textMuted).getComponent<ui::Text>();
    GameObject& resend =
        kit::button(card, "ResendButton", "Resend code", {0, 222}, {360, 84}, kit::ButtonStyle::Orange, 30);
    kit::onTap(resend, [&otp] { otp.resend_user_otp(); });
    otp.resendButton = resend.getComponent<ui::Button>();
    otp.UserOPTPanel = &cover;
    cover.setActive(false);
    return otp;
}

GameObject& avatarChooser(GameObject& root) {
    GameObject& cover = kit::dimmer(root, "AvatarPage");
    GameObject& card = kit::panel(cover, "Card", {0, 0}, {680, 900});
    auto& chooser = cover.addComponent<account::AvatarPanel>();
    kit::label(card, "Title", "Choose your avatar", {0, -395}, {600, 60}, 38, kit::palette::textOnLight, true);
    GameObject& grid = card.addChild("Avatars");
    grid.position = {0, -20};
    grid.size = {7 * 88.0f, 7 * 88.0f};
    auto& layout = grid.addComponent<ui::GridLayout>();
    layout.columns = 7;
    layout.cellSize = {84, 84};
    layout.spacing = {4, 4};
    // Rows fill from the bottom: add the last row first so "Avatar (1)" sits at the top left.
    for (int row = 6; row >= 0; --row)
        for (int col = 0; col < 7; ++col) {
            const std::string name = "Avatar (" + std::to_string(row * 7 + col + 1) + ")";
            GameObject& b = grid.addChild(name);
            b.setTag("Avatar");
            b.addComponent<ui::Image>();
            b.addComponent<ui::Button>().onClick([&chooser, &b] { chooser.chooseAvatar(b); });
        }
    GameObject& back = kit::button(card, "BackButton", "Back", {0, 380}, {300, 90}, kit::ButtonStyle::Grey, 32);
    kit::onTap(back, [&chooser] { chooser.BackAction(); });
    back.getComponent<ui::Button>()->backKey = true;
    cover.setActive(false);
    return cover;
}
} // namespace

void buildRegister(engine::Scene& scene) {
    addAppWideObjects(scene);
    GameObject& root = kit::canvas(scene);
    kit::picture(root, "Logo", "images/logo", {0, -510}, {400, 200});
    kit::label(root, "Title", "Talvine", {0, -345}, {600, 90}, 70, kit::palette::gold, true);

    GameObject& start = root.addChild("StartScreen");
    start.size = root.size;
    auto& startUp = start.addComponent<account::StartUp>();
    GameObject& waiting = loadingIcon(start, {0, 120}, 120);
    kit::label(waiting, "Text", "Connecting...", {0, 110}, {400, 50}, 30);

    account::Register& reg = registrationPanel(root);
    account::LoginScript& login = loginPanel(root);
    reg.login = &login.gameObject();
    login.register_ = &reg.gameObject();
    login.gameObject().setActive(false);

    kit::onTap(link(reg.gameObject(), "ShowLogin", "Already have an account? Login", {0, 446}),
               [&reg] { reg.showLogin(); });
    kit::onTap(link(login.gameObject(), "ShowRegister", "New here? Create an account", {0, 400}),
               [&login] { login.showResigter(); });

    otpPanel(root);
    reg.AvatarPage = &avatarChooser(root);

    reg.loading = &loadingCover(root, "RegisterLoading");
    login.loading = &loadingCover(root, "LoginLoading");
    startUp.Register = &reg.gameObject();
    startUp.loading = &waiting;
}

} // namespace talvine::scenes
