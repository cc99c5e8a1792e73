/*
 * Runs the collection detail dialog. Yukle creates the window, loads the entries into TAH and
 * reads the virtual POS sequence number in a single withServer call, then sizes the window and
 * shows "PDF Al" only when that number is positive. Whenever the window is shown or resized, the
 * grid's width is split among its columns by weight. belgeyazClick uses the connection and
 * sequence number that Yukle stored to fetch the receipt, write it into the documents folder and
 * open it. TahsilatAc loads the window and runs it modally.
 */
#include "account/Tayrinti_tahsilat.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include "account/DetailWindow.h"
#include "data/NumberFormat.h"
#include "grid/DataGrid.h"
#include "platform/Services.h"
#include "remote/Connection.h"
#include "remote/ServerMethods.h"
#include "session/Guarded.h"
#include "session/MainContext.h"
#include "session/ModalRunner.h"
#include "session/RemoteCall.h"
#include "session/Utilities.h"

namespace account {

using session::guarded;

QVector<grid::GridColumn> tahsilatKolonlari() {
    // Each pair is a result column name and whether it starts visible; the unshown ones can still
    // be picked from the chooser. The array order is the grid's column order.
    const std::pair<const char*, bool> defs[] = {
        {"Tarih", true},  {"Türü", true},     {"Cins", true},        {"EvrakNo", false},
        {"Vade", true},   {"Tutar", true},    {"Kur", false},        {"KurTL", false},
        {"Açıklama", true}, {"Döviz Tutar", false}, {"Ref", false}, {"Saat", false},
    };
    QVector<grid::GridColumn> cols;
    for (const auto& [field, shown] : defs) {
        grid::GridColumn c;
        c.field = QString::fromUtf8(field);
        // With weights, "Açıklama" gets two and a half times the share of any other column when
        // fitByWeight splits the width.
        c.weight = c.field == QStringLiteral("Açıklama") ? 5 : 2;
        c.visibility = shown ? grid::Visibility::Shown : grid::Visibility::HiddenOffered;
        cols.push_back(c);
    }
    return cols;
}

// Example: folder "/docs" and sirano 17 give "/docs/sanalposodeme17.pdf"; QDir::filePath inserts
// the separator.
QString makbuzDosyasi(const QString& belgelerKlasoru, int sirano) {
    return QDir(belgelerKlasoru).filePath(QStringLiteral("sanalposodeme") + QString::number(sirano) +
                                          QStringLiteral(".pdf"));
}

Tayrinti_tahsilat::Tayrinti_tahsilat(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("ayrinti_tahsilat"));
    setWindowTitle(QStringLiteral("Evrak Ayrıntı"));
    setAccessibleName(QStringLiteral("Evrak Ayrıntı"));
    build();
}

Tayrinti_tahsilat::~Tayrinti_tahsilat() = default;

void Tayrinti_tahsilat::build() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 6);

    cxGrid2 = evrakGridi(this, QStringLiteral("Tahsilat Ayrıntısı"), tahsilatKolonlari(), TAH);
    // The footer sums the Tutar values loaded into TAH, in the shared amount format.
    cxGrid2->addFooter(QStringLiteral("Tutar"), grid::Aggregate::Sum,
                       QString::fromLatin1(data::kAmountFormat.data(), int(data::kAmountFormat.size())));
    root->addWidget(cxGrid2, 1);

    auto* bottom = new QHBoxLayout;
    belgeyaz = altDugme(this, QStringLiteral("PDF Al"), "belgeyaz");
    belgeyaz->setAccessibleDescription(QStringLiteral("Sanal pos ödeme makbuzunu PDF olarak kaydeder ve açar"));
    // The button stays hidden until Yukle has a sequence number, so a window built without Yukle
    // never offers it.
    belgeyaz->setVisible(false);
    bottom->addWidget(belgeyaz);
    bottom->addStretch(1);
    excelVeKapat(this, bottom, Button2, Kapat);
    root->addLayout(bottom);
    connect(belgeyaz, &QPushButton::clicked, this, [this] { guarded([this] { belgeyazClick(); }); });
    connect(Kapat, &QPushButton::clicked, this, [this] { guarded([this] { KapatClick(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { guarded([this] { Button2Click(); }); });
    // This is only a starting size; EnIyile then shrinks it to fit the screen.
    resize(1000, 420);
}

void Tayrinti_tahsilat::setLocale(const QLocale& locale) { cxGrid2->setDisplayLocale(locale); }

std::unique_ptr<Tayrinti_tahsilat> Tayrinti_tahsilat::Yukle(session::MainContext& ctx, int idno) {
    auto w = std::make_unique<Tayrinti_tahsilat>(ctx.window);
    // pos stays 0 when the lambda does not run, so an unopened connection leaves the button hidden
    // and sirano at 0.
    int pos = 0;
    session::withServer(*ctx.bagc, 1, [&](remote::TServerMethods1Client& proxy) {
        const wire::Table* entries = proxy.Tahsilat(idno);
        pos = proxy.last().SanalposSiranoVer(idno);
        // TAH is filled only after both server calls have returned, so an error from either one
        // leaves it empty.
        sonucuYukle(w->TAH, entries);
    });
    w->EnIyile();
    w->belgeyaz->setVisible(pos > 0);
    // belgeyazClick depends on these two values and does nothing while either is unset.
    w->con = ctx.bagc;
    w->sirano = pos;
    return w;
}

void Tayrinti_tahsilat::EnIyile() {
    session::SayiBicimiAyarla(TAH);
    // Example: width 1000 on a screen 900 wide becomes 860; height 420 is kept unless the
    // available height is under 480.
    if (const QScreen* s = screen())
        resize(std::min(width(), s->availableGeometry().width() - 40),
               std::min(height(), s->availableGeometry().height() - 60));
}

// The columns share the grid's width by weight.
void Tayrinti_tahsilat::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Activating the layout first makes cxGrid2->width() report the new size before the columns
    // are split.
    layout()->activate();
    cxGrid2->fitByWeight(cxGrid2->width());
}

void Tayrinti_tahsilat::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    layout()->activate();
    // The first display is fitted too, even if no resize event follows the show.
    cxGrid2->fitByWeight(cxGrid2->width());
}

void Tayrinti_tahsilat::KapatClick() { close(); }

void Tayrinti_tahsilat::Button2Click() { cxGrid2->exportToSpreadsheet(QStringLiteral("tahsilat")); }

bool Tayrinti_tahsilat::belgeyazClick() {
    // Returns false without contacting the server; Yukle is the only place that sets both values.
    if (sirano <= 0 || !con) return false;
    const QString folder = session::BelgelerKlasoru();
    const QString path = makbuzDosyasi(folder, sirano);
    // Because of this removal, the existence check after writing never finds an older copy when
    // the download fails.
    if (QFile::exists(path)) QFile::remove(path);  // the previous copy of this receipt goes

    // An unreachable server is told as every other call tells it (retry boxes, then the
    // connection-failed message); a server error reaches the error display. Only a receipt that
    // arrives incomplete or cannot be written is passed over silently: no file, nothing opens.
    std::optional<QByteArray> bytes;
    const bool opened = session::withServer(*con, 1, [&](remote::TServerMethods1Client& proxy) {
        std::int64_t boy = 0;
        const std::string* stream = proxy.last().SAnalPosPdfVer(sirano, boy);
        // bytes stays empty when readStream yields nothing, and then no file is written.
        bytes = remote::readStream(stream, boy);
    });
    if (!opened || !bytes) return false;
    bool written = false;
    // Creates the documents folder if it does not exist yet.
    QDir().mkpath(folder);
    QSaveFile file(path);  // a file that cannot be written completely is not left behind
    if (file.open(QIODevice::WriteOnly)) {
        // commit replaces the file at path only when every byte was written; a short write
        // discards the temporary file.
        if (file.write(*bytes) == bytes->size()) written = file.commit();
        else file.cancelWriting();
    }
    if (!written || !QFile::exists(path)) return false;
    platform::services().openUrl(QUrl::fromLocalFile(path));
    return true;
}

void TahsilatAc(session::MainContext& ctx, int idno) {
    std::unique_ptr<Tayrinti_tahsilat> w = Tayrinti_tahsilat::Yukle(ctx, idno);
    // w is freed when TahsilatAc returns, after the modal run ends.
    session::execModal(*w);
}

}  // namespace account
