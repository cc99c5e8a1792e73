#pragma once
// Builds the notices into the main window: the page "Duyurular", the promotional areas with
// their start loaders and the opening advertisement, and the general menu's "Mail Gönder" and
// "Şifre Değiştirme İsteği".

namespace session {
struct MainContext;
}

namespace notices {

class DuyuruPage;
class StartContent;

struct Notices {
    DuyuruPage* duyurular = nullptr;
    StartContent* start = nullptr;  // its runModal also runs the menu's windows
};

Notices installNotices(session::MainContext& ctx);

// The general menu's entries: the window shown modally over the main window.
void M1Click(session::MainContext& ctx, StartContent& content);  // "Mail Gönder"
void N4Click(session::MainContext& ctx, StartContent& content);  // "Şifre Değiştirme İsteği"

}  // namespace notices
