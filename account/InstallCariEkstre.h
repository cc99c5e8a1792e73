#pragma once
// Builds the statement page into the main window's page "sccariekstre" over the table "EKSTRE".

namespace session {
struct MainContext;
}

namespace account {

class CariEkstrePage;

CariEkstrePage* installCariEkstre(session::MainContext& ctx);

}  // namespace account
