#pragma once
// Builders of online play's panels: the room panel and the private-join panel (held by the stake panel),
// and the board screen's chat with the control that shows it.
#include "platform/engine/Engine.h"

namespace talvine::scenes {

// The room panel ("OnlinePanel", a CreateTable with its waiting window and code part; hidden when built),
// opened over the card behind, which it hides while it is up.
engine::GameObject& buildOnlinePanel(engine::GameObject& parent, engine::GameObject& behind);
// The private-join panel ("JoinGamePanel", a PrivateJoinGame; hidden when built), the same way.
engine::GameObject& buildJoinGamePanel(engine::GameObject& parent, engine::GameObject& behind);
// The chat panel ("ChatPanel", a ChatController) and its control ("ChatButton", online games only) under
// the board screen's root; returns the panel.
engine::GameObject& buildChatPanel(engine::GameObject& root);
// The opponent's profile ("OpponentPanels/OpponentProfile", opened by a tap on seat in online matches)
// and the report of the opponent ("OpponentPanels/ReportPanel", opened from the profile and from the
// chat panel's "Report"), both hidden when built, under the board screen's root.
void buildOpponentPanels(engine::GameObject& root, engine::GameObject& seat, engine::GameObject& chatPanel);
// The notes of an online match ("MatchNotices": a note over the board, and a reason line added to the
// result panel's card).
void buildMatchNotices(engine::GameObject& root, engine::GameObject& resultCard);
// The rematch on the result panel of an online game (the button and its line on the panel's card).
void buildRematchOffer(engine::GameObject& root, engine::GameObject& resultPanel);

} // namespace talvine::scenes
