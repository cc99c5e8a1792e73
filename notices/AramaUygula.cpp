/*
 * Looks the target text up with hedefOf and acts on it: one of two named pages through
 * ctx.showPage, or a search through ctx.startSearch. A missing callback makes the action do
 * nothing.
 */
#include "notices/AramaUygula.h"

#include "notices/NoticeRules.h"
#include "session/MainContext.h"

namespace notices {

void AramaUygula(session::MainContext& ctx, const QString& arama) {
    switch (hedefOf(arama)) {
    case Hedef::Yok:
        return;
    case Hedef::Kampanya:
        if (ctx.showPage) ctx.showPage(QStringLiteral("skampanyali"));
        return;
    case Hedef::Yeni:
        if (ctx.showPage) ctx.showPage(QStringLiteral("syeniler"));
        return;
    case Hedef::Arama:
        if (ctx.startSearch) ctx.startSearch(arama);
        return;
    }
}

}  // namespace notices
