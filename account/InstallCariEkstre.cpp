/*
 * Looks up the page "sccariekstre" and the table "EKSTRE" in the main context and builds the
 * statement page over them.
 */
#include "account/InstallCariEkstre.h"

#include <QString>

#include "account/CariEkstrePage.h"
#include "session/MainContext.h"

namespace account {

CariEkstrePage* installCariEkstre(session::MainContext& ctx) {
    QWidget* page = ctx.page ? ctx.page(QStringLiteral("sccariekstre")) : nullptr;
    data::MemTable* ekstre = ctx.table ? ctx.table(QStringLiteral("EKSTRE")) : nullptr;
    // Any missing piece returns null and builds nothing. The page takes the widget as its Qt
    // parent, so it needs no other owner.
    if (!page || !ekstre || !ctx.bagc) return nullptr;
    return new CariEkstrePage(ctx, page, ekstre);
}

}  // namespace account
