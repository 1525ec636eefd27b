/*
 * Holds the app's wording as compile-time constants, and builds the texts that depend on a value
 * with small inline functions that join strings and return a new std::string. Nothing here keeps
 * state, so there is no order of calls; the one chain is that functions of several groups pass an
 * amount to common::coins for the singular or plural. Nested namespaces let short keys such as
 * Title, Failed and NoAnswer recur, while the groups near the end stand directly in texts and use
 * longer keys instead. The earlier groups hold const char*, the later ones std::string_view.
 */
#pragma once
// The texts the player reads, one key per text, grouped by the screen that shows them. Wording is
// changed here and nowhere else; a text with a number or a name in it is a function of that value.
//
// House style: panel titles, game modes, tabs and menu entries name things in Title Case; buttons,
// headings and every other line in sentence case; a sentence ends with a full stop, a caption or a
// placeholder does not; "table" is what players sit at, "board" only the grid they drop tokens in.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace talvine::core::texts {

// Shared by several screens.
namespace common {
// The name is also spelled out inside status::UpdateDetail and shareEarn::invitation, so renaming
// the game means changing those two texts as well.
inline constexpr const char* GameName = "Talvine";
// Compare a title by its content, for instance as a std::string_view: these constants are const
// char*, and == on two of them compares addresses, which says nothing reliable about the text.
inline constexpr const char* Error = "Error"; // the message box's title for a refusal or a failure
inline constexpr const char* Success = "Success";
inline constexpr const char* Ok = "OK";
inline constexpr const char* Cancel = "Cancel";
inline constexpr const char* Back = "Back";
inline constexpr const char* Leave = "Leave";
inline constexpr const char* Versus = "VS";
inline constexpr const char* Play = "Play";
inline constexpr const char* TryAgain = "Try again";
inline constexpr const char* Connecting = "Connecting...";
inline constexpr const char* MobileNumberPlaceholder = "Mobile number (10 digits)";
inline constexpr const char* NewPasswordAgain = "New password again";
inline constexpr const char* StartingGame = "Waiting for the game to start...";
// The least length comes from the caller: 8 gives "New password (at least 8 characters)". Pass the
// same number to formChecks::passwordTooShort, or the field asks for one length and the refusal
// names another.
inline std::string newPasswordPlaceholder(int leastCharacters) {
    return "New password (at least " + std::to_string(leastCharacters) + " characters)";
}
inline std::string yourCoins(long long coins) {
    return "Your coins: " + std::to_string(coins);
}
// The plural rule that the withdrawal, board and result sentences share. Exactly 1 is singular: 1
// gives "1 coin", 0 gives "0 coins" and 250 gives "250 coins". It adds no full stop, because the
// amount is placed inside a sentence that its caller closes.
inline std::string coins(long long n) {
    return std::to_string(n) + (n == 1 ? " coin" : " coins");
}
} // namespace common

// The notes a field shows when its length limit is reached.
namespace fields {
// The limit is a parameter so that the note can quote the very number the field enforces: 20 gives
// "Names have at most 20 characters." The noun stays plural, so these five notes are worded for
// limits above one. profile::NameTooLong and profile::NameLimitNote have their 20 written in and
// do not follow this value.
inline std::string nameLimit(int n) {
    return "Names have at most " + std::to_string(n) + " characters.";
}
inline std::string mobileLimit(int n) {
    return "Mobile numbers have at most " + std::to_string(n) + " characters.";
}
inline std::string passwordLimit(int n) {
    return "Passwords have at most " + std::to_string(n) + " characters.";
}
inline std::string referralLimit(int n) {
    return "Referral codes have at most " + std::to_string(n) + " characters.";
}
inline std::string codeLimit(int n) {
    return "Codes have at most " + std::to_string(n) + " characters.";
}
} // namespace fields

// The account forms' checks, before anything is sent.
namespace formChecks {
inline constexpr const char* EnterName = "Enter your name.";
inline constexpr const char* EnterPassword = "Enter your password.";
inline constexpr const char* EnterMobile = "Enter your mobile number.";
inline constexpr const char* TenDigits = "Enter a 10-digit mobile number.";
inline constexpr const char* EnterNewPassword = "Enter your new password.";
inline constexpr const char* NotTheSame = "The new passwords do not match.";
// 6 gives "The new password needs at least 6 characters." It is a sentence with its full stop,
// whereas common::newPasswordPlaceholder words the same minimum as a placeholder without one.
inline std::string passwordTooShort(int leastCharacters) {
    return "The new password needs at least " + std::to_string(leastCharacters) + " characters.";
}
} // namespace formChecks

// Start screen and registration card.
namespace registration {
inline constexpr const char* Title = "Create your account";
inline constexpr const char* AvatarHint = "Tap to choose your avatar";
inline constexpr const char* NamePlaceholder = "Your name";
inline constexpr const char* PasswordPlaceholder = "Password";
inline constexpr const char* ReferralPlaceholder = "Referral code (optional)";
inline constexpr const char* RegisterButton = "Register";
inline constexpr const char* ShowLogin = "Already have an account? Log in";
inline constexpr const char* AvatarTitle = "Choose your avatar";
} // namespace registration

// Login card. Its title greets a device that has had an account in the lobby as "WelcomeBack".
namespace login {
inline constexpr const char* Welcome = "Welcome";
// Same words as lobby::WelcomeBack but another condition: a second account on a known phone sees
// this on the login card and still gets lobby::Welcome on its first visit. Keep the two keys
// apart.
inline constexpr const char* WelcomeBack = "Welcome back";
inline constexpr const char* MobilePlaceholder = "Mobile number";
inline constexpr const char* PasswordPlaceholder = "Password";
inline constexpr const char* ForgotPassword = "Forgot password?";
inline constexpr const char* LoginButton = "Log in";
inline constexpr const char* Or = "or";
inline constexpr const char* GoogleButton = "Sign in with Google";
inline constexpr const char* ShowRegister = "New here? Create an account";
} // namespace login

// The Google sign-in's line inside the login card.
namespace googleSignIn {
inline constexpr const char* SigningIn = "Signing in with Google...";
inline constexpr const char* Cancelled = "Sign-in was cancelled.";
inline constexpr const char* Failed = "Google sign-in did not work. Please try again.";
inline constexpr const char* NotChecked = "Your Google account could not be checked. Please try again.";
inline constexpr const char* Unavailable = "Google sign-in is not available on this device.";
inline constexpr const char* SignedOut = "Signed out of Google.";
// A name that already ends in a full stop gets no second one: "Ann" gives "Signed in with Google
// as Ann." and "Ann B." gives "Signed in with Google as Ann B." An empty name would leave "as .",
// so the caller should have a name before it calls this.
inline std::string signedInAs(const std::string& name) {
    return "Signed in with Google as " + name + (name.ends_with('.') ? "" : ".");
}
} // namespace googleSignIn

// Reset of a forgotten password.
namespace forgotPassword {
inline constexpr const char* Title = "Reset your password";
inline constexpr const char* NumberInfo =
    "Enter the mobile number of your account. We will send you a code by text message.";
inline constexpr const char* SendCode = "Send code";
inline constexpr const char* BackToLogin = "Back to login";
inline constexpr const char* PasswordInfo = "The code is right. Choose a new password and type it twice.";
inline constexpr const char* SetPassword = "Set password";
inline constexpr const char* StartAgain = "Start again with a new code";

inline constexpr const char* Done = "Your password has been reset. Log in with your new password.";
} // namespace forgotPassword

// One-time password card.
namespace otp {
inline constexpr const char* Title = "Verify your number";
inline constexpr const char* CodePlaceholder = "One-time password";
inline constexpr const char* Verify = "Verify";
inline constexpr const char* Resend = "Resend code";
inline constexpr const char* ChangeNumber = "Wrong number? Change it";
inline constexpr const char* EnterCode = "Enter the code we sent you.";
inline constexpr const char* WrongCode = "That code is not right. Please try again.";
inline constexpr const char* NoCodeYet = "The code could not be requested. Go back and try again.";
inline std::string sentTo(const std::string& shownNumber) {
    return "Enter the code we sent by text message to " + shownNumber + ".";
}
// The unit is the symbol s, which needs no plural: 30 gives "Resend code in 30 s" and 1 gives
// "Resend code in 1 s". The text holds one moment's value, so a countdown has to build it again
// for each second it shows.
inline std::string resendIn(int seconds) {
    return "Resend code in " + std::to_string(seconds) + " s";
}

} // namespace otp

// Change-password panel.
namespace changePassword {
inline constexpr const char* Title = "Change Password";
inline constexpr const char* Info =
    "Enter your current password, then the new one twice. You will log in again with it.";
inline constexpr const char* CurrentPlaceholder = "Current password";
inline constexpr const char* Send = "Change password";
inline constexpr const char* EnterCurrent = "Enter your current password.";
inline constexpr const char* Done = "Your password has been changed. Log in with your new password.";
} // namespace changePassword

// Maintenance and update screens.
namespace status {
inline constexpr const char* Maintenance = "Under maintenance";
inline constexpr const char* UpdateTitle = "Update available";
inline constexpr const char* UpdateDetail = "A new version of Talvine is ready. Please update to keep playing.";
inline constexpr const char* UpdateNow = "Update now";
} // namespace status

// Lobby. The greeting is "Welcome" on an account's first visit, "Welcome back" afterwards.
namespace lobby {
inline constexpr const char* Welcome = "Welcome";
inline constexpr const char* WelcomeBack = "Welcome back";
inline constexpr const char* FreeCoins = "Free coins";
inline constexpr const char* WatchUs = "Watch us";
inline constexpr const char* ChooseGame = "Choose a game";
inline constexpr const char* PlayOnline = "Play Online";
inline constexpr const char* PlayOnlineSubtitle = "Win coins at stake tables";
inline constexpr const char* PrivateTable = "Private Table";
inline constexpr const char* PrivateTableSubtitle = "Invite friends by code";
inline constexpr const char* VsComputer = "Vs Computer";
inline constexpr const char* VsComputerSubtitle = "Practice offline";
inline constexpr const char* TwoPlayers = "Two Players";
inline constexpr const char* TwoPlayersSubtitle = "Share one device";
} // namespace lobby

// The computer's level choice.
namespace levels {
inline constexpr const char* Heading = "Choose your opponent";
inline constexpr const char* Easy = "Easy";
inline constexpr const char* Medium = "Medium";
inline constexpr const char* Hard = "Hard";
inline constexpr const char* EasyLine = "The classic computer";
inline constexpr const char* MediumLine = "Blocks you and sets traps";
inline constexpr const char* HardLine = "Perfect play: it never errs";
inline constexpr const char* Hint = "Your choice is kept for next time.";
} // namespace levels

// The two players' names on one device.
namespace twoPlayers {
inline constexpr const char* Heading = "Who is playing?";
inline constexpr const char* Hint = "Leave a name empty to play as the colour. Names are kept for next time.";
inline constexpr const char* Red = "Red"; // a seat's name when its field is left empty
inline constexpr const char* Yellow = "Yellow";
} // namespace twoPlayers

// Lobby menu.
namespace menu {
inline constexpr const char* Title = "Menu";
inline constexpr const char* ShareEarn = "Share & Earn";
inline constexpr const char* History = "History";
inline constexpr const char* Withdraw = "Withdraw";
inline constexpr const char* ChangePassword = "Change Password";
inline constexpr const char* AddCash = "Add Cash";
inline constexpr const char* Settings = "Settings";
} // namespace menu

// Settings panel and its log-out question.
namespace settings {
inline constexpr const char* Sound = "Sound";
inline constexpr const char* Music = "Music";
inline constexpr const char* Vibration = "Vibration";
inline constexpr const char* LogOutTitle = "Log Out";
inline constexpr const char* LogOut = "Log out";
inline constexpr const char* LogOutQuestion =
    "Log out? You will need to log in again to play online and use your coins.";
inline std::string version(const std::string& version) {
    return "Version " + version;
}
} // namespace settings

// Free-coins card.
namespace freeCoins {
inline constexpr const char* Title = "Free Coins";
inline constexpr const char* Info = "Watch a video or an advert to the end and earn free coins.";
inline constexpr const char* WatchVideo = "Watch a video";
inline constexpr const char* WatchAdvert = "Watch an advert";
inline constexpr const char* NotGiven = "The reward could not be given. Please try again later.";
} // namespace freeCoins

// Share & Earn page.
namespace shareEarn {
inline constexpr const char* Heading = "Invite your friends";
inline constexpr const char* CodeLabel = "Your referral code";
inline constexpr const char* Share = "Share invitation";
inline constexpr const char* Copied = "Invitation copied. Paste it to your friends.";
// The link sentence is left out whole when storeLink is empty, so the invitation does not end in a
// dangling "Install it here:". With a link, the address comes last and no full stop follows it, as
// one could be taken for part of the link. The referral code is inserted as given and not checked.
inline std::string invitation(const std::string& referralCode, const std::string& storeLink) {
    const std::string head = "Hi, I am playing Talvine to win Paytm cash. Join me with my code " + referralCode + ".";
    return storeLink.empty() ? head : head + " Install it here: " + storeLink;
}
} // namespace shareEarn

// Offline screen.
namespace offline {
inline constexpr const char* Heading = "You are offline";
inline constexpr const char* Info = "These games need no connection.";
inline constexpr const char* PlayComputer = "Play vs Computer";
inline constexpr const char* TwoPlayers = "Two Players";
inline constexpr const char* TryAgain = "Try connecting again";
inline constexpr const char* Trying = "Connecting to the server...";
inline constexpr const char* StillOffline = "Still no connection to the server. Check your network and try again.";
inline constexpr const char* NoAnswer = "The server did not answer. Try again in a moment.";
inline constexpr const char* ComputerName = "Computer";
inline constexpr const char* PlayerName = "Player"; // the device's player while nobody is logged in
} // namespace offline

// Add-cash panel.
namespace addCash {
inline constexpr const char* Title = "Add Cash";
inline constexpr const char* Choose = "Add coins";
inline constexpr const char* Note =
    "You pay on a secure page in your browser. The coins show here once you come back to the game.";
inline constexpr const char* Withdraw = "Withdraw winnings";
inline constexpr const char* Refused = "The payment could not be started. Please try again.";
inline std::string withdrawableCoins(std::int64_t coins) {
    return "Withdrawable coins: " + std::to_string(coins);
}
inline std::string depositedCoins(std::int64_t coins) {
    return "Deposited coins: " + std::to_string(coins);
}
} // namespace addCash

// Withdrawal panel.
namespace withdraw {
inline constexpr const char* Title = "Withdraw";
inline constexpr const char* SendTo = "Send to";
inline constexpr const char* Paytm = "Paytm";
inline constexpr const char* AmountPlaceholder = "Amount in coins";
inline constexpr const char* NumberPlaceholder = "Wallet mobile number";
inline constexpr const char* Send = "Withdraw";
inline constexpr const char* WholeCoins = "Enter the amount as a whole number of coins.";
inline constexpr const char* EnterNumber = "Enter the mobile number of your wallet.";
inline constexpr const char* NotEnough = "You do not have enough coins to withdraw.";
inline constexpr const char* Refused = "The withdrawal was not accepted. Please try again later.";
// No answer does not mean no withdrawal: the backend may have taken the request and the reply been
// lost. That is why this text sends the player to the history first, where Refused just says to
// try later. A RequestKey repeated with the same values lets the backend recognise a retry.
inline constexpr const char* NoAnswer =
    "The server did not answer. Check your withdrawals in the history before you try again.";
// The parameter is called coins like the function, so the call must keep its common:: qualifier; a
// plain coins(coins) would name the int. 100 gives "The least you can withdraw is 100 coins."
inline std::string minimum(int coins) {
    return "The least you can withdraw is " + common::coins(coins) + ".";
}
} // namespace withdraw

// History panel: three tabs of rows, each titled by its date and amount.
namespace history {
inline constexpr const char* Title = "History";
inline constexpr const char* Payments = "Payments";
inline constexpr const char* Withdrawals = "Withdrawals";
inline constexpr const char* Games = "Games";
inline constexpr const char* NoPayments = "No payments yet.";
inline constexpr const char* NoWithdrawals = "No withdrawals yet.";
inline constexpr const char* NoGames = "No games yet.";
inline constexpr const char* NoAnswer = "The server did not answer. Choose the tab to try again.";
inline constexpr const char* NotLoaded = "The history could not be loaded.";
inline constexpr const char* ListKept = "The list shown is from before.";
// A row's state.
inline constexpr const char* Paid = "Paid";
inline constexpr const char* Pending = "Pending";
inline constexpr const char* Failed = "Failed";
inline constexpr const char* Cancelled = "Cancelled";
inline constexpr const char* Won = "Won";
inline constexpr const char* Lost = "Lost";
inline constexpr const char* Draw = "Draw";
inline constexpr const char* Abandoned = "Abandoned";
inline std::string order(const std::string& id) {
    return "Order " + id;
}
inline std::string toWallet(const std::string& mobile) {
    return "To " + mobile;
}
inline std::string table(const std::string& roomId) {
    return "Table " + roomId;
}
// An empty name gets its own text, because "vs " with nothing after it would look broken: "" gives
// "No opponent" and "Ann" gives "vs Ann".
inline std::string versus(const std::string& opponent) {
    return opponent.empty() ? std::string("No opponent") : "vs " + opponent;
}
// Singular for exactly 1: 1 gives "1 record could not be read." and 3 gives "3 records could not
// be read." Zero would read "0 records could not be read.", so call it when there is something to
// report.
inline std::string unreadable(std::size_t records) {
    return std::to_string(records) + (records == 1 ? " record" : " records") + " could not be read.";
}
// The three numbers are printed as passed, with first and last both included, so a row index
// counted from zero needs one added. For the second page of 20 out of 45 rows, range(21, 40, 45)
// gives "21-40 of 45".
inline std::string range(std::size_t first, std::size_t last, std::size_t of) {
    return std::to_string(first) + "-" + std::to_string(last) + " of " + std::to_string(of);
}
} // namespace history

// Stake tables (online) and the way to a friend's table.
namespace stakeTables {
inline constexpr const char* Title = "Online Tables";
inline constexpr const char* PrivateTitle = "Private Table";
inline constexpr const char* Choose = "Choose your stake";
inline constexpr const char* PlayNow = "Play now";
inline constexpr const char* CreateTable = "Create table";
inline constexpr const char* NoTables = "No tables are open right now. Please come back later.";
inline constexpr const char* FriendQuestion = "Has a friend given you a code?";
inline constexpr const char* JoinWithCode = "Join with code";
inline constexpr const char* NotConnected =
    "You are not connected to the game server yet. Please try again in a moment.";
inline constexpr const char* Locked = "This table is locked now. Try again later.";
inline constexpr const char* TooFewCoins = "You do not have enough coins to join this table.";
inline constexpr const char* Free = "No coins at stake";
// A negative percentage is how ServerConfiguration::CommissionPercent says it was not told, and it
// must not reach the text as "-1%". So -1 ends the note with "less the house's share." and 10 ends
// it with "less the house's 10%." Zero counts as told and reads "less the house's 0%."
inline std::string stakeNote(int housePercent) { // housePercent < 0: not told
    return "You meet a player who chose the same stake. The winner takes both stakes, less the house's " +
           (housePercent < 0 ? std::string("share.") : std::to_string(housePercent) + "%.");
}
// "Stake 10 · the winner takes 18" (winnerTakes < 0: the house's share is not told).
inline std::string stakeTerms(int stake, long long winnerTakes) {
    // The middle dot is spelled as its two UTF-8 bytes. An \x escape takes in as many hexadecimal
    // digits as follow it, so the space after \xB7 also serves to end the escape; a letter from a
    // to f put straight after it would be swallowed.
    const std::string head = "Stake " + std::to_string(stake) + " \xC2\xB7 the winner takes ";
    // winnerTakes arrives worked out by the caller: two stakes of 10 less a 10% share leave 18. A
    // negative value stands for an unknown share, and zero is still printed as a number.
    return head + (winnerTakes < 0 ? std::string("both stakes, less the house's share") : std::to_string(winnerTakes));
}
} // namespace stakeTables

// The room panel: the waiting window, the code of a private table, a friend's stake to agree to.
namespace onlineTable {
inline constexpr const char* Title = "Online Table";
inline constexpr const char* PrivateTitle = "Private Table";
inline constexpr const char* LeaveTable = "Leave table";
inline constexpr const char* Joined = "You have joined the table.";
inline constexpr const char* NotCreated = "The table could not be set up. Please try again.";
inline constexpr const char* Closed = "This table was closed.";
// Waiting window.
inline constexpr const char* Finding = "Finding an opponent";
inline constexpr const char* Searching = "Searching...";
inline constexpr const char* NobodyYet =
    "No one has come to this table yet. Keep waiting, or leave and try again later?";
inline constexpr const char* KeepWaiting = "Keep waiting";
// The zero goes before seconds below 10 to keep two digits: 0 and 42 give "Waiting 0:42". Nothing
// is carried over, so the caller must split the time first, for example 125 seconds into 125 / 60
// = 2 and 125 % 60 = 5 for "Waiting 2:05".
inline std::string waited(long long minutes, long long seconds) {
    return "Waiting " + std::to_string(minutes) + (seconds < 10 ? ":0" : ":") + std::to_string(seconds);
}
// The code of a private table.
inline constexpr const char* CodeTitle = "Your table code";
inline constexpr const char* CopyCode = "Copy code";
inline constexpr const char* Copied = "Copied. Send it to your friend.";
inline constexpr const char* CodeHint =
    "The game starts once your friend joins with this code and agrees to the stake.";
// A friend's table, before its stake is paid.
inline constexpr const char* FriendsTable = "Your friend's table";
inline constexpr const char* NothingYet = "Nothing is taken until you pay.";
// Without a stake there is nothing to pay, so the button falls back on the shared "Play": 10 gives
// "Pay 10 and play", 0 gives "Play", and a negative fee is treated like 0.
inline std::string pay(int fee) {
    return fee > 0 ? "Pay " + std::to_string(fee) + " and play" : std::string(common::Play);
}
} // namespace onlineTable

// Joining a friend's table by its code.
namespace joinTable {
inline constexpr const char* Title = "Join Table";
inline constexpr const char* Info = "Enter the code of your friend's table.";
inline constexpr const char* CodePlaceholder = "Table code";
inline constexpr const char* Join = "Join";
inline constexpr const char* WrongCode = "No table has that code. Check it and try again.";
inline constexpr const char* NotReached = "The table could not be reached. Please try again.";
inline constexpr const char* UnreadableStake = "This table's stake cannot be read, so it cannot be joined.";
inline constexpr const char* MakerLeft = "The player who made this table has left it. Ask your friend for a new code.";
// Shows both sides of a comparison the caller has made; nothing is checked here. A fee of 50 and a
// balance of 20 give "You need 50 coins for this table and have 20."
inline std::string tooFewCoins(int fee, long long coins) {
    return "You need " + std::to_string(fee) + " coins for this table and have " + std::to_string(coins) + ".";
}
} // namespace joinTable

// The link to the game server.
namespace connection {
inline constexpr const char* LostTitle = "Connection Lost";
inline constexpr const char* LostDetail =
    "The connection to the game server was lost. Check your network and reconnect.";
inline constexpr const char* Reconnect = "Reconnect";
// The compiler joins the two literals with nothing between them, so the space at the end of the
// first one is needed; without it the text would read "so thisgame is lost".
inline constexpr const char* GameLost = "The connection to the game server could not be restored in time, so this "
                                        "game is lost. You can play again from the lobby.";
inline constexpr const char* NotRestored = "The connection to the game server could not be restored.";
} // namespace connection

// Board screen: the match, leaving it, and the match's notes.
namespace board {
inline constexpr const char* LeaveMatchTitle = "Leave the match?";
inline constexpr const char* LeaveMatchLost = "You will lose this match.";
inline constexpr const char* LeaveGameTitle = "Leave the game?";
inline constexpr const char* LeaveGameEnds = "This game will end and cannot be picked up again.";
inline constexpr const char* Stay = "Stay";
// 10 gives "You will lose this match and your stake of 10 coins." A stake of 0 would read "0
// coins", since there is no fallback here, so the caller has to take LeaveMatchLost for a match
// without a stake.
inline std::string leaveStakeLost(int stake) {
    return "You will lose this match and your stake of " + common::coins(stake) + ".";
}
inline constexpr const char* TimeUp = "Time is up! A token was dropped for you.";
inline constexpr const char* OpponentTimeUp = "Your opponent ran out of time.";
inline constexpr const char* OpponentLeft = "Your opponent has left the game.";
inline constexpr const char* YouLeft = "You left the game.";
// The limit of two is part of the wording here and in YouTimedOut, and rulesOnlineText tells it to
// new players. If the number of allowed timeouts changes, the three texts change together.
inline constexpr const char* OpponentTimedOut = "Your opponent ran out of time twice.";
inline constexpr const char* YouTimedOut = "You ran out of time twice.";
inline constexpr const char* Stopped = "The game was stopped. Your stake is returned.";
} // namespace board

// Result card.
namespace result {
inline constexpr const char* YouWon = "You Won!";
inline constexpr const char* YouLost = "You Lost!";
inline constexpr const char* Draw = "Draw!"; // also the line under the board
inline constexpr const char* DrawLine = "Nobody wins this time.\nPlay again!";
inline constexpr const char* LossLine = "Practice makes perfect.";
inline constexpr const char* WinLine = "You won the match.";
// "Four" repeats Board::Match, which is not read here. A board with another line length would need
// this line, YellowLine and the rules texts reworded.
inline constexpr const char* RedLine = "Four in a row with the red tokens.";
inline constexpr const char* YellowLine = "Four in a row with the yellow tokens.";
inline constexpr const char* PlayAgain = "Play again";
inline constexpr const char* BackToLobby = "Back to lobby";
inline constexpr const char* Settling = "Settling the stakes...";
inline constexpr const char* Fetching = "Updating your balance...";
inline std::string seatWins(const std::string& seat) {
    return seat + " wins!";
}
// The amount is printed as given, 18 as "You won 18 coins." and 1 as "You won 1 coin."; working
// out the prize from the stakes and the house's share is the caller's part.
inline std::string stakeWon(long long prize) {
    return "You won " + common::coins(prize) + ".";
}
inline std::string stakeLost(long long stake) {
    return "You lost your stake of " + common::coins(stake) + ".";
}
inline std::string stakeBack(long long stake) {
    return "Your stake of " + common::coins(stake) + " is back.";
}
inline std::string balanceNow(long long coins) {
    return "Your coins now: " + std::to_string(coins);
}
} // namespace result

// In-game chat.
namespace chat {
inline constexpr const char* Placeholder = "Say something...";
inline constexpr const char* TooLong = "This line is too long to send. Please shorten it.";
inline constexpr const char* NotSent = "Not connected to the game server: the line was not sent.";
// Quick lines, emotes, mute.
inline constexpr std::array<std::string_view, 6> QuickLines = {"Good luck!", "Well played!", "Nice move!",
                                                               "Oops!",      "Thanks!",      "Good game!"};
// Faces the game's font draws (DejaVu Sans carries these code points).
inline constexpr std::array<std::string_view, 6> Emotes = {"\U0001F600", "\U0001F602", "\U0001F60E",
                                                           "\U0001F62E", "\U0001F622", "\u2665"};
// From the quick lines on, the constants are std::string_view. They do not turn into a std::string
// by themselves, so a call that takes one, such as MessageBox::showMessage, needs std::string(...)
// around the key. This face is one character on the screen but three bytes in UTF-8, so size()
// does not count what the player sees.
inline constexpr std::string_view Quick = "\u263A";
inline constexpr std::string_view Mute = "Mute";
inline constexpr std::string_view Unmute = "Unmute";
inline constexpr std::string_view Muted = "Chat from your opponent is muted.";
inline constexpr std::string_view Report = "Report";
} // namespace chat

// Leaderboard (the lobby's trophy button)
namespace leaderboard {
inline constexpr std::string_view Open = "Leaders";
inline constexpr std::string_view Title = "Leaderboard";
inline constexpr std::string_view TopRating = "Top rating";
inline constexpr std::string_view ThisWeek = "This week";
inline constexpr std::string_view Empty = "Nobody is ranked here yet.";
inline constexpr std::string_view NotRanked = "Not ranked yet: finish an online game";
inline constexpr std::string_view Failed = "The leaderboard could not be loaded.";
inline constexpr std::string_view NoAnswer = "The server did not answer.";
inline constexpr std::string_view Retry = "Retry";
inline std::string place(long long place) {
    return "#" + std::to_string(place);
}
// The value is printed without a unit, so what it counts has to be clear from the list it stands
// with: place 3 with 1250 gives "You: #3 · 1250". A player without a place needs NotRanked
// instead, as there is no such case here.
inline std::string own(long long place, long long value) {
    return "You: #" + std::to_string(place) + " \u00b7 " + std::to_string(value);
}
} // namespace leaderboard

// Profile (the lobby's avatar): the player's own
namespace profile {
inline constexpr std::string_view Title = "Profile";
inline constexpr std::string_view ChangeAvatar = "Tap to change your avatar";
inline constexpr std::string_view NamePlaceholder = "Your name";
inline constexpr std::string_view Save = "Save";
inline constexpr std::string_view Rating = "Rating";
inline constexpr std::string_view Games = "Games";
inline constexpr std::string_view Wins = "Wins";
inline constexpr std::string_view Losses = "Losses";
inline constexpr std::string_view Draws = "Draws";
inline constexpr std::string_view LongestStreak = "Longest winning streak";
inline constexpr std::string_view CoinsWon = "Coins won";
inline constexpr std::string_view Failed = "Your profile could not be loaded.";
inline constexpr std::string_view NoAnswer = "The server did not answer.";
inline constexpr std::string_view Retry = "Retry";
inline constexpr std::string_view NotSaved = "Your profile could not be saved. Check your connection and try again.";
// The bounds 2 and 20 and the set of characters are written into these texts and not passed in.
// NameTooShort, NameTooLong, NameCharacters and NameLimitNote therefore have to be kept in step by
// hand with the check that picks them.
inline constexpr std::string_view NameTooShort = "Names have at least 2 characters.";
inline constexpr std::string_view NameTooLong = "Names have at most 20 characters.";
inline constexpr std::string_view NameCharacters = "Names may hold letters, digits, spaces and . _ - only.";
inline constexpr std::string_view NameLimitNote = "Names have at most 20 characters";
inline constexpr std::string_view Unchanged = "Nothing to save: change your name or avatar first.";
} // namespace profile

// Opponent's profile (a tap on the opponent's seat) and the report of a player
namespace opponent {
inline constexpr std::string_view Title = "Player";
inline constexpr std::string_view Report = "Report";
inline constexpr std::string_view Reported = "Reported";
inline constexpr std::string_view Failed = "This player's profile could not be loaded.";
inline constexpr std::string_view NoAnswer = "The server did not answer.";
inline constexpr std::string_view Retry = "Retry";
inline constexpr std::string_view ReportTitle = "Report player";
// The second sentence tells the player what is sent along, so it has to change with what a report
// carries. The name is inserted as given: "Ann" opens with "Why are you reporting Ann?"
inline std::string reportQuestion(const std::string& name) {
    return "Why are you reporting " + name + "? The last lines of this match's chat go with the report.";
}
inline constexpr std::string_view Abuse = "Abuse";
inline constexpr std::string_view Cheating = "Cheating";
inline constexpr std::string_view Other = "Other";
inline constexpr std::string_view Send = "Send report";
inline constexpr std::string_view ChooseReason = "Choose a reason first.";
inline constexpr std::string_view NotSent = "The report could not be sent. Check your connection and try again.";
} // namespace opponent

// Board screen, online: resigning a game and its end
inline constexpr std::string_view ResignButton = "Resign";
// From the resign keys on, the names stand directly in texts, with no nested namespace to keep
// them apart. The prefix does that work: a plain Title here would clash with the one for the
// rematch.
inline constexpr std::string_view ResignTitle = "Resign this game?";
inline constexpr std::string_view ResignNoStake = "You lose this game.";
// Spells out the plural itself, with the full stop inside both endings: 1 gives "You lose your
// stake of 1 coin." and 10 gives "You lose your stake of 10 coins." It does not go through
// common::coins, so a change to that rule has to be made here too. For a stake of 0 the caller
// takes ResignNoStake.
inline std::string resignStakeLost(int stake) {
    return "You lose your stake of " + std::to_string(stake) + (stake == 1 ? " coin." : " coins.");
}
inline constexpr std::string_view ResignKeepPlaying = "Play on";
inline constexpr std::string_view ResignConfirm = "Resign";
inline constexpr std::string_view OpponentResigned = "Your opponent resigned.";
inline constexpr std::string_view YouResigned = "You resigned.";

// Result panel, online: the rematch and the rating
inline constexpr std::string_view RematchButton = "Rematch";
// 9 gives "Rematch (9)". The caption is fixed once built, so it must be made again whenever the
// number changes; RematchButton is the one without a count.
inline std::string rematchCountdown(int seconds) {
    return "Rematch (" + std::to_string(seconds) + ")";
}
inline constexpr std::string_view RematchOpponentWants = "Your opponent wants a rematch";
inline constexpr std::string_view RematchWaiting = "Waiting for your opponent...";
inline constexpr std::string_view RematchStarting = "The rematch is starting...";
inline constexpr std::string_view RematchTitle = "Rematch";
inline constexpr std::string_view RematchOpponentDeclined = "Your opponent declined the rematch.";
inline constexpr std::string_view RematchOpponentLeft = "Your opponent has left.";
inline constexpr std::string_view RematchTimedOut = "The time for a rematch ran out.";
// The stake is named as a level of play, "another game at 50.", so no noun follows it and no
// plural is needed. The three refusals differ in whose coins fall short, seen from the reader's
// side: when you cannot pay, your opponent's screen needs rematchOpponentCannotPay.
inline std::string rematchYouCannotPay(int stake) {
    return "You do not have enough coins for another game at " + std::to_string(stake) + ".";
}
inline std::string rematchOpponentCannotPay(int stake) {
    return "Your opponent does not have enough coins for another game at " + std::to_string(stake) + ".";
}
inline std::string rematchNeitherCanPay(int stake) {
    return "Neither of you has enough coins for another game at " + std::to_string(stake) + ".";
}
inline constexpr std::string_view RematchFailed = "The rematch could not start. Please try again.";
// std::to_string writes a minus sign but no plus, so the plus is added for a change of 0 or more:
// 1215 and 15 give "Rating 1215 (+15)", 1188 and -12 give "Rating 1188 (-12)", and an unchanged
// rating shows "(+0)". The change is not added to rating here, so pass the value after the game.
inline std::string ratingAfterGame(int rating, int change) {
    return "Rating " + std::to_string(rating) + " (" + (change >= 0 ? "+" : "") + std::to_string(change) + ")";
}
// The practice launch: who has the first move
inline constexpr std::string_view whoStarts = "Who starts";
inline constexpr std::string_view youStart = "You start";
inline constexpr std::string_view computerStarts = "Computer starts";
inline constexpr std::string_view randomStart = "Random";

// The board: the game's line and whose turn it is
inline std::string practiceLevel(std::string_view level) {
    // The view is copied into a std::string first, since a literal and a std::string_view cannot
    // be joined with +. levels::Hard gives "Practice · Hard"; the dot is the same character that
    // stakeTerms spells out in bytes.
    return "Practice \u00b7 " + std::string(level);
}
inline constexpr std::string_view twoPlayersGame = "Two players";
inline constexpr std::string_view onlineGame = "Online match";
inline constexpr std::string_view getReady = "Get ready...";
inline constexpr std::string_view yourTurn = "Your turn";
inline constexpr std::string_view computerThinking = "Computer is thinking...";
// Adds 's whatever the name ends in: "Red" gives "Red's turn". The user's own turn has a separate
// wording in yourTurn.
inline std::string seatTurn(std::string_view name) {
    return std::string(name) + "'s turn";
}

// The board: practice help
inline constexpr std::string_view undoMove = "Undo";
inline constexpr std::string_view hintMove = "Hint";
inline constexpr std::string_view hintSearching = "Thinking...";
// Quotes the level's name, so it has to be changed along with levels::Hard.
inline constexpr std::string_view hintsOffInHard = "Hints are off in Hard games.";
inline constexpr std::string_view waitForYourTurn = "Wait for your turn.";
inline constexpr std::string_view waitForComputer = "Wait for the computer's move.";
inline constexpr std::string_view nothingToUndo = "Nothing to take back yet.";
inline constexpr std::string_view gameIsOver = "The game is over.";

// How to play (first game, and the settings)
inline constexpr std::string_view howToPlay = "How to play";
inline constexpr std::string_view rulesDropTitle = "Drop your discs";
// Keys 1 to 7 match the seven columns of Board::Column; the numbers are fixed in the text and do
// not follow that field.
inline constexpr std::string_view rulesDropText =
    "Tap a column to drop a disc; it falls to the lowest free cell. On a computer, keys 1 to 7 drop too.";
inline constexpr std::string_view rulesWinTitle = "Connect four";
// Puts Board::Match, which is 4, into words. A full board is a draw just when it holds no line, so
// a last disc that completes four still wins.
inline constexpr std::string_view rulesWinText =
    "Four of your discs in a row, a column or a diagonal win. A full board with no four is a draw.";
inline constexpr std::string_view rulesOnlineTitle = "Playing online";
// These sentences describe rules kept elsewhere: the stake, the turn timer, the dropped disc and
// the loss on a second timeout in a row. board::TimeUp and board::YouTimedOut tell the same rules
// during a match, so reword them together. The first literal ends in a space because the compiler
// joins the two without one.
inline constexpr std::string_view rulesOnlineText =
    "Both players stake the table's coins and the winner takes the prize. Each turn has a timer: when it "
    "runs out a disc drops for you, and a second time in a row loses the match.";
inline constexpr std::string_view rulesNext = "Next";
inline constexpr std::string_view rulesSkip = "Skip";
inline constexpr std::string_view rulesPlay = "Play";
inline constexpr std::string_view rulesDone = "Done";

} // namespace talvine::core::texts
