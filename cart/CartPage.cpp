/*
 * Runs the cart page: it builds the cart grid, its context menu, the selection and send buttons
 * and a hidden totals box, then fills the table sepet_ from the server. Showing the page starts a
 * background fetch through PageLoad, whose Fetch record reaches finishLoad; a synchronous SepetAl
 * reload after each line change, delete or order raises tableGeneration_, so an older fetch is
 * dropped. Line commands move the table to the grid's focused line, send their change to the
 * server and reload. Totals are recomputed into the hidden labels after every load or selection
 * change, and "Gönder" reads the grand total from them.
 */
#include "cart/CartPage.h"

#include <QAction>
#include <QEvent>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>
#include <optional>

#include "session/Guarded.h"
#include "cart/OverdueWarning.h"
#include "cart/TONAYSIP.h"
#include "session/ModalRunner.h"
#include "catalogue/ResimYukle.h"
#include "catalogue/Tstokayarinti.h"
#include "grid/DataGrid.h"
#include "remote/Connection.h"
#include "remote/ServerMethods.h"
#include "session/MainContext.h"
#include "session/PageLoad.h"
#include "session/RemoteCall.h"
#include "session/Utilities.h"
#include "platform/Text.h"
#include "records/Records.h"

namespace cart {

using session::guarded;

using platform::MsgButton;
using platform::MsgKind;

namespace {

// A single-OK information box.
void inform(const QString& text) { session::MesajGoster(text, MsgKind::Information, platform::kOk, MsgButton::OK); }

// A question before data is destroyed: "Hayır" has the focus and answers Enter.
bool ask(const QString& text) {
    // True only when the user picks "Evet"; closing the box or pressing Enter answers No.
    return session::MesajGoster(text, MsgKind::Confirmation, platform::kYesNo, MsgButton::No, MsgButton::No) ==
           platform::mrYes;
}


}  // namespace

// What one background fetch hands to its completion.
struct CartPage::Fetch {
    // Compared in finishLoad: when SepetAl has loaded since the fetch began, the counters differ
    // and the fetched table is dropped.
    unsigned generation = 0;  // the table's generation when the fetch started
    // The customer at the start, compared with the current customer when the fetch completes.
    int carino = 0;
    // Empty when the server call failed, in which case error holds the exception.
    std::optional<wire::Table> table;
    std::exception_ptr error;
};

CartPage::CartPage(session::MainContext& ctx, QWidget* page, data::MemTable* sepet)
    : QObject(page), ctx_(ctx), page_(page), sepet_(sepet), overdue_(nullptr) {
    build(page);
    // Created after build, because the warning writes to lbluyarbakiye, which build creates.
    overdue_ = std::make_unique<OverdueWarning>(lbluyarbakiye);

    session::PageLoad::Options options;
    if (ctx_.busyIndicator) options.busyIndicator = ctx_.busyIndicator(QStringLiteral("gifsepet"));
    // Detach and attach pair the grid's begin and end of update around the load, so the grid does
    // not read sepet_ while it is being replaced.
    options.grid.detach = [this] {
        cxGrid2->beginUpdate();
        cxGrid2->detach();
    };
    options.grid.attach = [this] {
        cxGrid2->attach(sepet_);
        cxGrid2->endUpdate();
    };
    options.grid.setEnabled = [this](bool on) { cxGrid2->setEnabled(on); };
    // These buttons are disabled with the grid while a load runs.
    options.alsoDisabled = {Button1, Button2, Button4, Button5};
    options.finish = [this](bool failed) { finishLoad(failed); };
    options.connectFlag = 1;
    load_ = std::make_unique<session::PageLoad>(*ctx_.bagc, std::move(options));
}

CartPage::~CartPage() = default;

void CartPage::build(QWidget* page) {
    // An existing vertical layout of the page is reused; otherwise a new one with 2-pixel margins
    // and spacing is made.
    auto* layout = qobject_cast<QVBoxLayout*>(page->layout());
    if (!layout) {
        layout = new QVBoxLayout(page);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->setSpacing(2);
    }

    cxGrid2 = new grid::DataGrid(page);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->setAccessibleName(QStringLiteral("Sepet"));
    cxGrid2->view()->setAccessibleName(QStringLiteral("Sepet"));
    declareColumns();
    cxGrid2->setRowHeight(60);
    cxGrid2->setHeaderHeight(40);
    cxGrid2->setFilterButtonsVisible(true);
    cxGrid2->attach(sepet_);
    // The grid's resize events reach eventFilter, which refits the columns.
    cxGrid2->installEventFilter(this);
    layout->addWidget(cxGrid2, 1);

    PopupMenu1 = new QMenu(cxGrid2);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Deitir1 = PopupMenu1->addAction(QStringLiteral("Satır Değiştir"));
    Deitir1->setObjectName(QStringLiteral("Deitir1"));
    PopupMenu1->addSeparator();
    SatrSil1 = PopupMenu1->addAction(QStringLiteral("Satır Sil"));
    SatrSil1->setObjectName(QStringLiteral("SatrSil1"));
    PopupMenu1->addSeparator();
    HepsiniSil1 = PopupMenu1->addAction(QStringLiteral("Hepsini Sil"));
    HepsiniSil1->setObjectName(QStringLiteral("HepsiniSil1"));
    connect(Deitir1, &QAction::triggered, this, [this] { guarded([this] { Deitir1Click(); }); });
    connect(SatrSil1, &QAction::triggered, this, [this] { guarded([this] { SatrSil1Click(); }); });
    connect(HepsiniSil1, &QAction::triggered, this, [this] { guarded([this] { HepsiniSil1Click(); }); });
    // No menu while the grid is disabled, that is while a load runs.
    connect(cxGrid2, &grid::DataGrid::contextMenuRequested, this, [this](const QPoint& pos) {
        if (cxGrid2->isEnabled()) PopupMenu1->popup(pos);
    });
    connect(cxGrid2, &grid::DataGrid::rowDoubleClicked, this,
            [this](int, const QString&) { guarded([this] { cxGridDBTableView1DblClick(); }); });

    // autoDefault is off so that no button becomes the default one that Enter presses.
    auto makeButton = [page](const QString& text, const char* name) {
        auto* b = new QPushButton(text, page);
        b->setObjectName(QLatin1String(name));
        b->setAccessibleName(text);
        b->setAutoDefault(false);
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        return b;
    };

    panelsec = new QWidget(page);
    panelsec->setObjectName(QStringLiteral("panelsec"));
    auto* strip = new QHBoxLayout(panelsec);
    strip->setContentsMargins(0, 0, 0, 0);
    Button4 = makeButton(QStringLiteral("Hepsini Seç"), "Button4");
    Button5 = makeButton(QStringLiteral("Seçimleri Kaldır"), "Button5");
    Button4->setMinimumHeight(36);
    Button5->setMinimumHeight(36);
    strip->addWidget(Button4);
    strip->addWidget(Button5);
    lbluyarbakiye = new QLabel(panelsec);
    lbluyarbakiye->setObjectName(QStringLiteral("lbluyarbakiye"));
    platform::makeValueLabel(lbluyarbakiye, QStringLiteral("Vade uyarısı"));
    lbluyarbakiye->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lbluyarbakiye->setWordWrap(true);
    QFont warnFont = lbluyarbakiye->font();
    warnFont.setBold(true);
    warnFont.setPixelSize(16);
    lbluyarbakiye->setFont(warnFont);
    QPalette red = lbluyarbakiye->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lbluyarbakiye->setPalette(red);
    strip->addWidget(lbluyarbakiye, 1);
    layout->addWidget(panelsec);

    auto* commands = new QHBoxLayout;
    commands->addStretch(1);
    auto* sendColumn = new QVBoxLayout;
    Button1 = makeButton(QStringLiteral("Gönder"), "Button1");
    Button2 = makeButton(QStringLiteral("Excel Kaydet"), "Button2");
    Button1->setMinimumSize(160, 40);
    Button2->setMinimumSize(160, 30);
    sendColumn->addWidget(Button1);
    sendColumn->addWidget(Button2);
    commands->addLayout(sendColumn);
    layout->addLayout(commands);

    connect(Button4, &QPushButton::clicked, this, [this] { guarded([this] { Button4Click(); }); });
    connect(Button5, &QPushButton::clicked, this, [this] { guarded([this] { Button5Click(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { guarded([this] { Button2Click(); }); });

    // The totals box is never shown; its labels carry the totals ("Genel Toplam" feeds "Gönder").
    GroupBox2 = new QGroupBox(QStringLiteral("Mesaj"), page);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setVisible(false);
    auto* totals = new QGridLayout(GroupBox2);
    int row = 0;
    // Puts caption and value on the next grid row; the value label's accessible name is the
    // caption without its last character, so "Toplam:" gives "Toplam".
    auto addTotal = [&](const QString& caption, const char* name, bool bold) {
        auto* c = new QLabel(caption, GroupBox2);
        auto* v = new QLabel(GroupBox2);
        v->setObjectName(QLatin1String(name));
        platform::makeValueLabel(v, caption.chopped(1));
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (bold) {
            QFont f = v->font();
            f.setBold(true);
            v->setFont(f);
            c->setFont(f);
        }
        totals->addWidget(c, row, 0);
        totals->addWidget(v, row, 1);
        ++row;
        return v;
    };
    aratoplaml = addTotal(QStringLiteral("Toplam:"), "aratoplaml", false);
    indiriml = addTotal(QStringLiteral("İndirim Toplam:"), "indiriml", false);
    nettutarl = addTotal(QStringLiteral("Ara Toplam:"), "nettutarl", false);
    vergil = addTotal(QStringLiteral("Vergi:"), "vergil", false);
    geneltoplaml = addTotal(QStringLiteral("Genel Toplam:"), "geneltoplaml", true);

    // The page's Show events start the load in eventFilter.
    page->installEventFilter(this);
}

void CartPage::declareColumns() {
    using grid::CellKind;
    using grid::GridColumn;
    using grid::Visibility;
    // A shown column takes a width weight and, for check boxes and icons, a cell kind; a hidden
    // column takes only a visibility.
    auto shown = [](const char* f, const char* caption, int weight, CellKind kind = CellKind::Text) {
        GridColumn c;
        c.field = QLatin1String(f);
        c.caption = QString::fromUtf8(caption);
        c.weight = weight;
        c.kind = kind;
        return c;
    };
    auto hidden = [](const char* f, const char* caption, Visibility v) {
        GridColumn c;
        c.field = QLatin1String(f);
        c.caption = QString::fromUtf8(caption);
        c.visibility = v;
        return c;
    };
    QVector<GridColumn> cols;
    cols << shown("SEC", "Seç", 1, CellKind::CheckBox) << shown("VERILISTARIHI", "Sipariş Tarihi", 1)
         << shown("BARKOD", "Barkod", 2) << shown("FINISHKOD", "FinishKod", 2) << shown("OEMNO", "OEMNo", 2)
         << shown("STOKADI", "Stok Açıklama", 3) << shown("MIKTAR", "Miktar", 1)
         << shown("BIRIMFIYAT", "Birim Fiyat", 1) << shown("TUTAR", "Tutar", 1);
    GridColumn rates = shown("INDIRIMYAZI", "İndirim Oran", 2);
    rates.alignment = Qt::AlignCenter;
    cols << rates << shown("NETBIRIMFIYAT", "Net Fiyat", 1) << shown("KDV", "KDV", 1)
         << shown("VERGITUTARI", "Vergi Tutarı", 1) << shown("NETTUTAR", "Net Tutar", 1)
         << shown("VEREN", "Veren", 1);
    GridColumn durum = shown("DURUM", "Durum", 1, CellKind::Icon);
    durum.iconSet = grid::IconSet::StockState;
    cols << durum;

    const std::pair<const char*, const char*> offered[] = {
        {"SIPARISNO", "Sipariş No"}, {"TARIH", "Tarih"}, {"KUR", "Kur"}, {"SAAT", "Saat"},
        {"ACIKLAMA", "Açıklama"}, {"OEM1", ""}, {"OEM2", ""}, {"OEM3", ""}, {"OEM4", ""},
        {"DIGERADI", ""}, {"DPKOD", ""}, {"MARKA", "Marka"}, {"MODEL", "Model"}, {"ANAGRUP", "Ana Grup"},
        {"OZELKOD", "Özel Kod"}, {"PKOD", ""}, {"INDIRIMORANI4", ""}};
    for (const auto& [f, caption] : offered) cols << hidden(f, caption, Visibility::HiddenOffered);
    const std::pair<const char*, const char*> never[] = {
        {"SIRANO", ""}, {"CARINO", ""}, {"AKTAR", ""}, {"STOKNO", ""}, {"INDIRIMORANI1", ""},
        {"INDIRIMORANI2", ""}, {"INDIRIMORANI3", ""}, {"INDIRIMTUTAR", ""}, {"KURTL", ""},
        {"VERENIDNO", ""}, {"TESLIMID", ""}, {"KARGOID", ""}, {"IDNO", ""}, {"VERENSIRANO", ""},
        {"CARIKOD", ""}, {"CARIADI", ""}, {"STOK_STOKNO", ""}, {"URETICIKODU", ""}, {"KALAN", "Kalan"}};
    for (const auto& [f, caption] : never) cols << hidden(f, caption, Visibility::Never);

    cxGrid2->setColumns(cols);
    // The selection column stays out of the list of columns the user can switch.
    cxGrid2->setColumnOffered(QStringLiteral("SEC"), false);
    // Footers: a count of lines under the order date, and sums of quantity and net amount in the
    // amount format.
    cxGrid2->addFooter(QStringLiteral("VERILISTARIHI"), grid::Aggregate::Count);
    cxGrid2->addFooter(QStringLiteral("MIKTAR"), grid::Aggregate::Sum, QString::fromLatin1(data::kAmountFormat.data()));
    cxGrid2->addFooter(QStringLiteral("NETTUTAR"), grid::Aggregate::Sum,
                       QString::fromLatin1(data::kAmountFormat.data()));
}

void CartPage::adaptToCustomerType(int musteriTipi) {
    // Customer types 1 and 2 see KALAN, and every type but 3 sees DURUM; with type 3 both are
    // hidden, with type 1 both are shown.
    const bool staff = musteriTipi == 1 || musteriTipi == 2;
    cxGrid2->setColumnVisible(QStringLiteral("KALAN"), staff);
    cxGrid2->setColumnOffered(QStringLiteral("KALAN"), staff);
    const bool durum = musteriTipi != 3;
    cxGrid2->setColumnVisible(QStringLiteral("DURUM"), durum);
    cxGrid2->setColumnOffered(QStringLiteral("DURUM"), durum);
}

bool CartPage::eventFilter(QObject* watched, QEvent* event) {
    // Only non-spontaneous Show events load the cart, so restoring a minimised window does not
    // reload it.
    if (watched == page_ && event->type() == QEvent::Show && !event->spontaneous())
        guarded([this] { ssepetShow(); });
    else if (watched == cxGrid2 && event->type() == QEvent::Resize)
        cxGrid2Resize();
    return QObject::eventFilter(watched, event);
}

// --- loading -------------------------------------------------------------------------------

bool CartPage::loading() const { return load_->running(); }

// The old warning is cleared before the new customer's check runs.
void CartPage::ssepetShow() {
    lbluyarbakiye->clear();
    SepetAlArkaPlanda();
    CariBakiyeUyariBak();
}

void CartPage::SepetAlArkaPlanda() {
    // A second Show during a load starts no second fetch.
    if (load_->running()) return;  // the running load fills the page anyway
    // Shared by the worker and fetch_, so finishLoad can read the result once the worker is done.
    auto fetch = std::make_shared<Fetch>();
    fetch->generation = tableGeneration_;
    fetch->carino = ctx_.sbilgi->CARINO();
    fetch_ = fetch;
    load_->start([fetch](remote::Connection& connection) {
        try {
            remote::TServerMethods1Client proxy(connection);
            // The result goes into the Fetch record, not into sepet_; only finishLoad loads it
            // into the table.
            fetch->table = *proxy.last().SepetVer2(fetch->carino);
        } catch (...) {
            fetch->error = std::current_exception();  // shown after the completion
        }
        return false;
    });
}

void CartPage::SepetAl() {
    // The synchronous reload uses a clone of the connection and loads straight into sepet_; when
    // withServer returns false, the table, counter and totals stay as they were.
    auto copy = ctx_.bagc->clone();
    const bool loaded = session::withServer(*copy, 1, [&](remote::TServerMethods1Client& proxy) {
        remote::loadTable(*sepet_, proxy.last().SepetVer2(ctx_.sbilgi->CARINO()));
    });
    if (!loaded) return;
    session::SayiBicimiAyarla(*sepet_);
    // Invalidates any fetch started earlier: a fetch taken at generation 3 meets generation 4 and
    // is dropped.
    ++tableGeneration_;
    setCaption();
    SepetToplamHesapla();
}

void CartPage::finishLoad(bool) {
    // Taking fetch_ out leaves it empty, so a later completion without a new fetch applies
    // nothing.
    std::shared_ptr<Fetch> fetch = std::move(fetch_);
    // A synchronous reload that ran while this fetch was under way holds the newer cart, and a
    // cart fetched for a customer the user has since left is not shown.
    if (fetch && fetch->table && fetch->generation == tableGeneration_ && fetch->carino == ctx_.sbilgi->CARINO()) {
        sepet_->load(std::move(*fetch->table));
        session::SayiBicimiAyarla(*sepet_);
        ++tableGeneration_;
    }
    // The caption and totals are refreshed even when the fetch failed or was dropped.
    setCaption();
    SepetToplamHesapla();
    // The grid is enabled right after this; the widths follow the loaded content then.
    QMetaObject::invokeMethod(this, [this] { cxGrid2Resize(); }, Qt::QueuedConnection);
    // The error is thrown last, after the table, caption and totals are consistent.
    if (fetch && fetch->error) std::rethrow_exception(fetch->error);
}

void CartPage::setCaption() {
    // The caption reads "N=Sepet" with the row count, for example "5=Sepet", and "0=Sepet" when
    // the table is not active.
    if (ctx_.setPageCaption)
        ctx_.setPageCaption(QStringLiteral("ssepet"),
                            QString::number(sepet_->active() ? sepet_->rowCount() : 0) + QStringLiteral("=Sepet"));
}

// The locale is kept for formatAmount and passed on to the grid and the overdue warning.
void CartPage::setLocale(const QLocale& locale) {
    locale_ = locale;
    cxGrid2->setDisplayLocale(locale);
    overdue_->setLocale(locale);
}

// --- totals and selection ------------------------------------------------------------------

double CartPage::roundTwo(double x) const { return session::IkiHaneYuvarla(x); }

QString CartPage::formatAmount(double x) const {
    return QString::fromStdString(data::formatNumber(x, data::kAmountFormat, platform::numberLocaleOf(locale_)));
}

void CartPage::SepetToplamHesapla() {
    // The totals come from sepetToplamlari with amounts rounded to two places, then are formatted
    // for the locale.
    const SepetToplamlari t = sepetToplamlari(*sepet_, [this](double x) { return roundTwo(x); });
    aratoplaml->setText(formatAmount(t.aratoplam));
    indiriml->setText(formatAmount(t.indirim));
    vergil->setText(formatAmount(t.vergi));
    nettutarl->setText(formatAmount(t.nettutar));
    geneltoplaml->setText(formatAmount(t.geneltoplam));
}

// Returns true only when the server was reached and the update ran. An exception returns false
// without setting baglantiKurulamadi, so a caller's flag stays false.
bool CartPage::SepetSecimYaz(int sirano, int secim, bool* baglantiKurulamadi) {
    auto copy = ctx_.bagc->clone();
    bool opened = false;
    try {
        opened = session::withServer(*copy, 1, [&](remote::TServerMethods1Client& proxy) {
            proxy.last().SepetSecimGuncelle(sirano, secim);
        });
    } catch (...) {
        return false;  // not reported; the next load shows the server's flag
    }
    if (baglantiKurulamadi) *baglantiKurulamadi = !opened;
    return opened;
}

void CartPage::setAllSelections(int secim) {
    // No selection change while a load runs.
    if (loading()) return;
    if (sepet_->active() && !sepet_->isEmpty()) {
        // The grid hears of the walk once at its end, and keeps the user's line focused.
        const int focused = cxGrid2->focusedRow();
        sepet_->disableControls();
        struct Enable {
            data::MemTable& t;
            int row;
            ~Enable() {
                if (row >= 0 && static_cast<std::size_t>(row) < t.rowCount()) t.setRecNo(static_cast<std::size_t>(row));
                t.enableControls();
            }
        } enable{*sepet_, focused};
        for (sepet_->first(); !sepet_->eof(); sepet_->next()) {
            const int sirano = static_cast<int>(sepet_->asInteger("SIRANO"));
            // The local SEC is set before the server call, so the grid shows the choice even when
            // sending it fails.
            sepet_->edit();
            sepet_->setValue("SEC", data::Cell{std::int64_t{secim}});
            sepet_->post();
            // One retry sequence per user action: when the server cannot be reached, the
            // remaining lines are left as they are instead of retrying once per line.
            bool baglantiKurulamadi = false;
            SepetSecimYaz(sirano, secim, &baglantiKurulamadi);
            if (baglantiKurulamadi) break;
        }
    }
    SepetToplamHesapla();
    // Afterwards the enabled search box gets the focus with its text selected.
    if (QLineEdit* box = ctx_.searchBox ? ctx_.searchBox() : nullptr; box && box->isEnabled()) {
        box->selectAll();
        box->setFocus();
    }
}

void CartPage::Button4Click() { setAllSelections(1); }
void CartPage::Button5Click() { setAllSelections(0); }

void CartPage::toggleCurrentLine() {
    // A selected line becomes 0 and any other value becomes 1.
    const int secim = session::SatirSecili(sepet_->value("SEC")) ? 0 : 1;
    const int sirano = static_cast<int>(sepet_->asInteger("SIRANO"));
    sepet_->edit();
    sepet_->setValue("SEC", data::Cell{std::int64_t{secim}});
    sepet_->post();
    // The result is not checked; the table already holds the new value.
    SepetSecimYaz(sirano, secim);
    SepetToplamHesapla();
}

void CartPage::Button2Click() {
    if (loading()) return;
    cxGrid2->exportToSpreadsheet();
}

void CartPage::cxGrid2Resize() {
    // Skipped while a load has the grid disabled; finishLoad queues a refit for after it is
    // enabled again. The fit gets the screen's width, or 0 with no screen.
    if (!cxGrid2->isEnabled()) return;
    const QScreen* screen = cxGrid2->screen();
    cxGrid2->fitColumns(screen ? screen->geometry().width() : 0);
}

// --- line editing --------------------------------------------------------------------------

bool CartPage::focusedLineCurrent(int& sirano) {
    // Reads SIRANO from the focused grid row and moves the table onto that line; false when no row
    // is focused or the line is not in the table.
    if (!cxGrid2->hasFocusedRow()) return false;
    sirano = static_cast<int>(data::cellToInteger(cxGrid2->focusedValue(QStringLiteral("SIRANO"))));
    return sepet_->locate("SIRANO", data::Cell{std::int64_t{sirano}});
}

void CartPage::Deitir1Click() {
    if (loading()) return;
    int sirano = 0;
    if (!focusedLineCurrent(sirano)) return;
    QString caption;
    const QString field = cxGrid2->focusedField();
    // Takes the header of the focused column; with several columns on one field the last one wins.
    for (const grid::GridColumn& c : cxGrid2->columns())
        if (c.field == field) caption = c.headerText();
    // On the "Seç" column the command toggles the selection instead of opening the dialog.
    if (caption == QStringLiteral("Seç")) {
        toggleCurrentLine();
        return;
    }
    SepetSatirDegistir(sirano);
}

void CartPage::cxGridDBTableView1DblClick() { Deitir1Click(); }

void CartPage::SepetSatirDegistir(int sirano) {
    // The snapshot is taken before any dialog opens; the grid's SIRANO replaces the one read from
    // the table.
    SepetSatiri line = currentLine(*sepet_);
    line.sirano = sirano;
    auto dialog = catalogue::Tstokayarinti::Ac(ctx_.window, line.stokno);
    // Filled before the picture loads: a failed picture load shows a box, and the cart table
    // must still be on this line when the dialog reads it.
    dialog->fillFromCartLine(*sepet_, ctx_.sbilgi->MusteriTipi());
    dialog->resimAdresi = ctx_.ResimAdresi;
    catalogue::ResimYukle(*ctx_.bagc, line.stokno, dialog->Image1);
    const std::optional<catalogue::Tstokayarinti::Onay> onay = dialog->calistir();
    // The dialog is freed before the server call.
    dialog.reset();
    if (!onay) return;
    SepetSatirGuncelle(line, onay->miktar, onay->fiyat);
    // The cart is reloaded whatever the update returned.
    SepetAl();
}

void CartPage::SepetSatirGuncelle(const SepetSatiri& line, double miktar, double fiyat) {
    int result = 0;
    session::withServer(*ctx_.bagc, 1, [&](remote::TServerMethods1Client& proxy) {
        // Sends the snapshot's barcode, name, VAT and four discount rates with the quantity and
        // price chosen in the dialog.
        result = proxy.last().SepetGuncelle2(session::sessionCopy(ctx_.sbilgi), ctx_.sbilgi->CARINO(), 0, line.barkod,
                                      line.stokadi, miktar, line.kdv, fiyat, line.indirim[0], ctx_.sbilgi->Sirano(),
                                      line.sirano, line.indirim[1], line.indirim[2], line.indirim[3]);
    });
    // Only a server result of 1 reloads here.
    if (result == 1) SepetAl();
}

bool CartPage::openLineForStock(int stokno) {
    // An inactive table is loaded synchronously first; false when the table has no STOKNO field or
    // no line for this stock.
    if (!sepet_->active()) SepetAl();
    if (!sepet_->active() || !sepet_->hasField("STOKNO")) return false;
    if (!sepet_->locate("STOKNO", data::Cell{std::int64_t{stokno}})) return false;
    SepetSatirDegistir(static_cast<int>(sepet_->asInteger("SIRANO")));
    return true;
}

void CartPage::SatrSil1Click() {
    if (loading()) return;
    int sirano = 0;
    if (!focusedLineCurrent(sirano)) return;
    const data::NumberLocale plain;
    // Built before the question, while the table is still on the focused line.
    const QString aciklama =
        satirAciklamasi(displayText(*sepet_, "BARKOD", plain), displayText(*sepet_, "STOKADI", plain));
    if (!ask(QStringLiteral("Satırı silmek istiyor musunuz "))) return;
    const bool sent = session::withServer(*ctx_.bagc, 1, [&](remote::TServerMethods1Client& proxy) {
        proxy.last().SepetSatirSil(session::sessionCopy(ctx_.sbilgi), sirano, aciklama);
    });
    // When the server cannot be reached there is no reload and no message.
    if (!sent) return;
    SepetAl();
    inform(QStringLiteral("Satır silindi !"));
}

void CartPage::HepsiniSil1Click() {
    if (loading()) return;
    // An empty cart asks nothing.
    if (!session::TabloDoluMu(*sepet_)) return;
    if (!ask(QStringLiteral("Tüm Sepeti Silmek İstiyor musunuz "))) return;
    const bool sent = session::withServer(*ctx_.bagc, 1, [&](remote::TServerMethods1Client& proxy) {
        proxy.last().SepetHepsiniSil(session::sessionCopy(ctx_.sbilgi));
    });
    if (!sent) return;
    inform(QStringLiteral("Sepet Silindi !"));
    SepetAl();
}

// --- order ---------------------------------------------------------------------------------

void CartPage::Button1Click() {
    if (loading()) return;
    // At least one selected line is needed to send.
    if (!session::SeciliSatirVarMi(*sepet_)) {
        session::MesajGoster(QStringLiteral("Gönderilecek Parça Yok "), MsgKind::Warning, platform::kOk,
                             MsgButton::OK);
        return;
    }
    // Recomputed so the grand total handed to the dialog matches the table.
    SepetToplamHesapla();
    std::unique_ptr<TONAYSIP> onay(
        TONAYSIP::Ac(ctx_.window, *ctx_.bagc, lbluyarbakiye->text(), *ctx_.sbilgi, geneltoplaml->text()));
    onay->Label3->setText(lbluyarbakiye->text());
    if (session::execModal(*onay) != QDialog::Accepted) return;
    // The values set in the dialog go to SiparisGonder in its parameter order.
    if (SiparisGonder(onay->KN, onay->kt, onay->aciklamagir->toPlainText(), onay->td)) {
        inform(QStringLiteral("Siparişiniz Gönderildi !"));
        SepetAl();
    } else {
        session::MesajGoster(QStringLiteral("Sipariş Göndermede Hata"), MsgKind::Error, platform::kOk,
                             MsgButton::OK);
    }
}

bool CartPage::SiparisGonder(int kn, int kt, const QString& aciklama, int td) {
    bool saved = false;
    // saved stays false when withServer does not run the call.
    session::withServer(*ctx_.bagc, 1, [&](remote::TServerMethods1Client& proxy) {
        saved = proxy.last().SiparisKaydet(session::sessionCopy(ctx_.sbilgi), ctx_.sbilgi->CARINO(), td, kt, aciklama,
                                    ctx_.sbilgi->Sirano(), kn);
    });
    return saved;
}

// --- overdue warning -----------------------------------------------------------------------

void CartPage::CariBakiyeUyariBak() {
    TSonucBilgisi* sbilgi = ctx_.sbilgi;
    // The warning gets the customer at the start and a reader of the current customer.
    overdue_->start(*ctx_.bagc, sbilgi->CARINO(), [sbilgi] { return sbilgi->CARINO(); });
}

}  // namespace cart
