#pragma once
// The action of an announcement's or advertisement's target: the campaign page, the new
// products page, or a catalogue search with the text as it stands (the search's own rules
// then apply). An empty or blank target does nothing.

#include <QString>

namespace session {
struct MainContext;
}

namespace notices {

void AramaUygula(session::MainContext& ctx, const QString& arama);

}  // namespace notices
