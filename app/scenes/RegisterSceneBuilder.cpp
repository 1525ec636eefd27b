// The first scene: start screen, registration, login, the reset of a forgotten password, one-time
// password and the avatar chooser.
#include "account/AvatarPanel.h"
#include "account/ForgotPassword.h"
#include "account/GoogleLoginScript.h"
#include "account/LoginScript.h"
#include "account/OTPManager.h"
#include "account/Register.h"
#include "account/StartUp.h"
#include "core/Texts.h"
#include "platform/resources/Resources.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Layout.h"
#include "protocol/Passwords.h"
#include "scenes/FieldLimits.h"
#include "scenes/LobbyPanels.h"
#include "scenes/Scenes.h"
#include "scenes/UiKit.h"

namespace talvine::scenes {

namespace texts = core::texts;

using engine::GameObject;
using Content = ui::InputField::ContentType;

namespace {
// Builds the first scene and connects the account scripts in it. Each panel builder makes a card,
// puts its script on it (the one-time password script sits on a holder around its cover), points
// the script at its fields and returns the script. buildRegister then links the scripts to each
// other, since they can be joined once both sides exist. Login, password reset, code panel,
// chooser and loading covers start hidden. The avatar chooser is public because the profile panel
// uses it too.
constexpr engine::Vec2 kField{560, 86};

// Adds a field of the common size to a card and applies its limit, so no field of this scene is
// made without one. The fields are centred across and placed by y alone.
ui::InputField* field(GameObject& parent, const std::string& name, const std::string& placeholder, float y,
                      Content type, FieldLimit limit) {
    auto* f = kit::inputField(parent, name, placeholder, {0, y}, kField, type).getComponent<ui::InputField>();
    limit.applyTo(*f);
    return f;
}

// A line of text that works as a button ("Already have an account? Log in"), on the background or,
// smaller and in the card's colours, on a card.
GameObject& link(GameObject& parent, const std::string& name, const std::string& text, engine::Vec2 position,
                 bool onCard = false) {
    GameObject& o = onCard ? kit::label(parent, name, text, position, {540, 56}, 26, kit::palette::textOnLight, true)
                           : kit::label(parent, name, text, position, {620, 60}, 28, kit::palette::textOnDark, true);
    // The button comes without an action; the caller attaches it with kit::onTap.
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

// The script sits on the card itself, so reg.gameObject() is the card that is shown and hidden
// when switching to login.
account::Register& registrationPanel(GameObject& root) {
    GameObject& card = kit::panel(root, "RegisterPanel", {0, 150}, {640, 780});
    auto& reg = card.addComponent<account::Register>();
    kit::label(card, "Title", texts::registration::Title, {0, -330}, {560, 60}, 40, kit::palette::textOnLight, true);
    // A starting picture, so that an avatar is on view before the player has opened the chooser.
    GameObject& avatar = kit::picture(card, "Avatar", "Avatar/Avatar (6)", {0, -222}, {132, 132});
    avatar.addComponent<ui::Button>().onClick([&reg] { reg.chooseAvatar(); });
    reg.AatarImage = avatar.getComponent<ui::Image>();
    kit::label(card, "AvatarHint", texts::registration::AvatarHint, {0, -138}, {500, 36}, 22, kit::palette::textMuted);
    // The fields are 86 high and 98 apart, from -68 to 226, which leaves 12 between them.
    reg.Name = field(card, "Name", texts::registration::NamePlaceholder, -68, Content::Standard, kNameLimit);
    reg.mobile = field(card, "Mobile", texts::common::MobileNumberPlaceholder, 30, Content::Phone, kMobileLimit);
    reg.password =
        field(card, "Password", texts::registration::PasswordPlaceholder, 128, Content::Password, kPasswordLimit);
    reg.referal =
        field(card, "Referral", texts::registration::ReferralPlaceholder, 226, Content::Standard, kReferralLimit);
    kit::onTap(kit::button(card, "RegisterButton", texts::registration::RegisterButton, {0, 326}, {420, 98},
                           kit::ButtonStyle::Green, 36),
               [&reg] { reg.register_(); });
    return reg;
}

// One card carries two scripts, the login by number and password and the Google sign-in. The title
// is kept as a pointer in the login script, so its text can be changed later.
account::LoginScript& loginPanel(GameObject& root) {
    GameObject& card = kit::panel(root, "LoginPanel", {0, 140}, {640, 760});
    auto& login = card.addComponent<account::LoginScript>();
    login.Title =
        kit::label(card, "Title", texts::login::Welcome, {0, -322}, {560, 60}, 40, kit::palette::textOnLight, true)
            .getComponent<ui::Text>();
    login.mobile = field(card, "Mobile", texts::login::MobilePlaceholder, -222, Content::Phone, kMobileLimit);
    login.password =
        field(card, "Password", texts::login::PasswordPlaceholder, -124, Content::Password, kPasswordLimit);
    kit::onTap(link(card, "ForgotPassword", texts::login::ForgotPassword, {0, -52}, true),
               [&login] { login.showForgotPassword(); });
    kit::onTap(
        kit::button(card, "LoginButton", texts::login::LoginButton, {0, 36}, {420, 98}, kit::ButtonStyle::Green, 36),
        [&login] { login.login(); });
    kit::label(card, "Or", texts::login::Or, {0, 116}, {200, 40}, 26, kit::palette::textMuted);
    GameObject& google =
        kit::button(card, "GoogleButton", texts::login::GoogleButton, {0, 200}, {420, 92}, kit::ButtonStyle::Blue, 30);
    // The login script's address is already in use by the handlers above, so components must stay
    // in place when another one is added to the same object.
    auto& googleScript = card.addComponent<account::GoogleLoginScript>();
    // Read once, while the scene is being built.
    googleScript.webClientId = settings::Settings::current().googleWebClientId;
    // Gives the Google script the login script to work with, so both ways of signing in meet
    // there.
    googleScript.loginAction = &login;
    kit::onTap(google, [&googleScript] { googleScript.SignInWithGoogle(); });
    // Where the Google sign-in stands, one line under its button.
    GameObject& info = kit::label(card, "Info", "", {0, 290}, {560, 70}, 24, kit::palette::textOnLight);
    googleScript.infoText = info.getComponent<ui::Text>();
    return login;
}

// The reset of a forgotten password: the number step, then (the code accepted) the new password.
account::ForgotPassword& forgotPanel(GameObject& root) {
    // The card keeps its title while the two steps below take turns under it. The script sits on
    // the card and holds a pointer to each step.
    GameObject& card = kit::panel(root, "ForgotPanel", {0, 110}, {640, 700});
    auto& forgot = card.addComponent<account::ForgotPassword>();
    kit::label(card, "Title", texts::forgotPassword::Title, {0, -262}, {560, 60}, 40, kit::palette::textOnLight, true);

    GameObject& number = card.addChild("NumberStep");
    // As large as the card and centred on it, so offsets inside the step mean the same as offsets
    // on the card.
    number.size = card.size;
    kit::label(number, "Info", texts::forgotPassword::NumberInfo, {0, -168}, {540, 100}, 26, kit::palette::textMuted);
    forgot.mobile = field(number, "Mobile", texts::common::MobileNumberPlaceholder, -62, Content::Phone, kMobileLimit);
    kit::onTap(kit::button(number, "SendCode", texts::forgotPassword::SendCode, {0, 56}, {420, 98},
                           kit::ButtonStyle::Green, 36),
               [&forgot] { forgot.sendCode(); });
    kit::onTap(link(number, "BackToLogin", texts::forgotPassword::BackToLogin, {0, 270}, true),
               [&forgot] { forgot.backToLogin(); });
    forgot.numberStep = &number;

    GameObject& choose = card.addChild("PasswordStep");
    choose.size = card.size;
    kit::label(choose, "Info", texts::forgotPassword::PasswordInfo, {0, -168}, {540, 100}, 26, kit::palette::textMuted);
    // The hint is made from the protocol's minimum length, so the number shown cannot drift from
    // that constant.
    forgot.password = field(choose, "Password", texts::common::newPasswordPlaceholder(protocol::kMinPasswordCharacters),
                            -62, Content::Password, kPasswordLimit);
    forgot.Confpassword =
        field(choose, "Confirm", texts::common::NewPasswordAgain, 36, Content::Password, kPasswordLimit);
    kit::onTap(kit::button(choose, "SetPassword", texts::forgotPassword::SetPassword, {0, 154}, {420, 98},
                           kit::ButtonStyle::Green, 36),
               [&forgot] { forgot.setPassword(); });
    kit::onTap(link(choose, "StartAgain", texts::forgotPassword::StartAgain, {0, 270}, true),
               [&forgot] { forgot.startAgain(); });
    forgot.passwordStep = &choose;
    // The password step starts hidden under the visible number step, then the card as a whole is
    // hidden; activating the card therefore shows the number step.
    choose.setActive(false);
    card.setActive(false);
    return forgot;
}

// The script is put on the holder and not on the cover it shows and hides, so hiding the cover
// does not switch off the script's own object, for instance while the resend countdown runs.
account::OTPManager& otpPanel(GameObject& root) {
    GameObject& holder = root.addChild("OTP");
    auto& otp = holder.addComponent<account::OTPManager>();
    GameObject& cover = kit::dimmer(holder, "OTPPanel");
    GameObject& card = kit::panel(cover, "Card", {0, 0}, {620, 640});
    kit::label(card, "Title", texts::otp::Title, {0, -256}, {540, 60}, 38, kit::palette::textOnLight, true);
    otp.info = kit::label(card, "Info", "", {0, -176}, {540, 84}, 26, kit::palette::textMuted).getComponent<ui::Text>();
    otp.UserPanel = field(card, "Code", texts::otp::CodePlaceholder, -76, Content::IntegerNumber, kCodeLimit);
    GameObject& verify =
        kit::button(card, "VerifyButton", texts::otp::Verify, {0, 36}, {400, 96}, kit::ButtonStyle::Green, 34);
    kit::onTap(verify, [&otp] { otp.UserAction(); });
    otp.verifyButton = verify.getComponent<ui::Button>();
    // On the button, not beside it: at x 150 with a width of 56 it ends at 178, inside the half
    // width of 200.
    GameObject& waiting = loadingIcon(verify, {150, -3}, 56);
    waiting.setName("Waiting");
    waiting.setActive(false);
    otp.waiting = &waiting;
    // The countdown is written on the resend button, grey until the button may be pressed.
    GameObject& resend =
        kit::button(card, "ResendButton", texts::otp::Resend, {0, 148}, {400, 84}, kit::ButtonStyle::Orange, 30);
    kit::onTap(resend, [&otp] { otp.resend_user_otp(); });
    otp.resendButton = resend.getComponent<ui::Button>();
    otp.resendImage = resend.getComponent<ui::Image>();
    // Relies on kit::button giving its caption a child named "Text"; the result is used unchecked,
    // so that name must hold. The countdown is written over this caption.
    otp.Timer = resend.find("Text")->getComponent<ui::Text>();
    // Both looks are loaded now, so the script can swap the image between them when the wait
    // begins and ends.
    otp.resendReady = resources::loadSprite(kit::buttonSprite(kit::ButtonStyle::Orange));
    otp.resendWaiting = resources::loadSprite(kit::buttonSprite(kit::ButtonStyle::Grey));
    kit::onTap(link(card, "ChangeNumber", texts::otp::ChangeNumber, {0, 244}, true), [&otp] { otp.changeNumber(); });
    otp.UserOPTPanel = &cover;
    cover.setActive(false);
    return otp;
}

} // namespace

// Shows 49 avatars, seven by seven, and returns the hidden cover. A tap goes to the AvatarPanel
// script and, if a callback was given, also passes the avatar's name to it. Registration calls
// this without a callback, the profile panel with one.
GameObject& buildAvatarChooser(GameObject& root, const std::function<void(const std::string&)>& chosen) {
    GameObject& cover = kit::dimmer(root, "AvatarPage");
    GameObject& card = kit::panel(cover, "Card", {0, 0}, {680, 900});
    auto& chooser = cover.addComponent<account::AvatarPanel>();
    kit::label(card, "Title", texts::registration::AvatarTitle, {0, -395}, {600, 60}, 38, kit::palette::textOnLight,
               true);
    GameObject& grid = card.addChild("Avatars");
    grid.position = {0, -20};
    // A cell of 84 and a gap of 4 make 88 a column. Seven cells with six gaps need 612, so the 616
    // wide grid holds them.
    grid.size = {7 * 88.0f, 7 * 88.0f};
    auto& layout = grid.addComponent<ui::GridLayout>();
    layout.columns = 7;
    layout.cellSize = {84, 84};
    layout.spacing = {4, 4};
    // Rows fill from the bottom: add the last row first so "Avatar (1)" sits at the top left.
    for (int row = 6; row >= 0; --row)
        for (int col = 0; col < 7; ++col) {
            // Numbers run from 1, left to right and top to bottom: row 0, column 0 gives 1, row 0,
            // column 6 gives 7, and row 6, column 0, the first one added, gives 43.
            const std::string name = "Avatar (" + std::to_string(row * 7 + col + 1) + ")";
            GameObject& b = grid.addChild(name);
            b.setTag("Avatar");
            b.addComponent<ui::Image>();
            auto& button = b.addComponent<ui::Button>();
            button.onClick([&chooser, &b] { chooser.chooseAvatar(b); });
            // This second handler relies on onClick keeping the one before it. The callback is
            // captured by value because the parameter may refer to a temporary that is gone when
            // the builder returns; an empty function is skipped, since calling it would throw.
            if (chosen) button.onClick([chosen, &b] { chosen(b.name()); });
        }
    GameObject& back =
        kit::button(card, "BackButton", texts::common::Back, {0, 380}, {300, 90}, kit::ButtonStyle::Grey, 32);
    kit::onTap(back, [&chooser] { chooser.BackAction(); });
    // Lets the device's back key work this button, so it does the same as a tap.
    back.getComponent<ui::Button>()->backKey = true;
    cover.setActive(false);
    return cover;
}

// The order of the calls sets what lies on top: the start screen, then the cards, the code panel,
// the chooser, and the loading covers last, so that a request under way covers the rest. The
// linking needs both scripts to exist, so it follows the builders.
void buildRegister(engine::Scene& scene) {
    addAppWideObjects(scene);
    GameObject& root = kit::canvas(scene);
    kit::picture(root, "Logo", "images/logo", {0, -510}, {400, 200});
    kit::label(root, "Title", texts::common::GameName, {0, -345}, {600, 90}, 70, kit::palette::gold, true);

    GameObject& start = root.addChild("StartScreen");
    start.size = root.size;
    auto& startUp = start.addComponent<account::StartUp>();
    GameObject& waiting = loadingIcon(start, {0, 120}, 120);
    kit::label(waiting, "Text", texts::common::Connecting, {0, 110}, {400, 50}, 30);

    account::Register& reg = registrationPanel(root);
    account::LoginScript& login = loginPanel(root);
    // Registration and login hold each other's cards, so either can show the other one. The login
    // card is hidden here, so the two do not appear together.
    reg.login = &login.gameObject();
    login.register_ = &reg.gameObject();
    login.gameObject().setActive(false);

    // A child of the card although it is drawn 56 below the card's lower edge (446 against 390),
    // so it appears and disappears with the card.
    kit::onTap(link(reg.gameObject(), "ShowLogin", texts::registration::ShowLogin, {0, 446}),
               [&reg] { reg.showLogin(); });
    kit::onTap(link(login.gameObject(), "ShowRegister", texts::login::ShowRegister, {0, 436}),
               [&login] { login.showResigter(); });
    account::ForgotPassword& forgot = forgotPanel(root);
    // These two point at each other's scripts and not at the cards: login can open the reset, and
    // the reset can lead back.
    login.forgotPassword = &forgot;
    forgot.login = &login;

    // The reset uses the code panel between its two steps.
    forgot.codePanel = &otpPanel(root);
    reg.AvatarPage = &buildAvatarChooser(root);

    // Each script has a cover of its own, so one finishing its request does not hide the cover of
    // another.
    reg.loading = &loadingCover(root, "RegisterLoading");
    login.loading = &loadingCover(root, "LoginLoading");
    forgot.loading = &loadingCover(root, "ForgotLoading");
    // The start-up script gets both cards and the connecting icon, so it can choose what the
    // player sees first.
    startUp.Register = &reg.gameObject();
    startUp.login = &login.gameObject();
    startUp.loading = &waiting;
}

} // namespace talvine::scenes
