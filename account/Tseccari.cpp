/*
 * Builds the customer picker: eight state buttons above a search box that upper-cases input, a
 * grid attached to CARILER with a details panel beside it, and Seç/Vazgeç buttons. Searches and
 * state buttons fetch a customer list through bag, sending a copy of bilgim. CARILER is replaced
 * only after the fetch succeeds; then the first row is focused and the details panel is refreshed.
 * Picking writes the focused row's number, code and name into bilgim and accepts, while Vazgeç
 * ends the process. Context-menu items ask for dates, fetch report files into raporKlasoru and
 * open them. bag and bilgim must be set before any of these run.
 */
#include "account/Tseccari.h"

#include <QTableView>
#include <QAction>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <limits>
#include <optional>

#include "account/StaffRules.h"
#include "account/Ttarihsec.h"
#include "grid/DataGrid.h"
#include "platform/Services.h"
#include "records/Records.h"
#include "remote/Connection.h"
#include "remote/ServerMethods.h"
#include "session/Guarded.h"
#include "session/RemoteCall.h"
#include "session/Utilities.h"
#include "platform/Text.h"

namespace account {

namespace {

using platform::u;

// Typed letters become capitals the Turkish way (i -> İ), keeping the cursor.
void upperCaseInput(QLineEdit* edit) {
    // textEdited fires only for user edits, not for setText, so replacing the text here does not
    // trigger the handler again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        // The Turkish locale maps i to İ and ı to I, unlike the default upper-casing.
        const QString upper = QLocale(QLocale::Turkish, QLocale::Turkey).toUpper(text);
        // Returning early for text that is already upper case keeps the cursor from being reset.
        if (upper == text) return;
        const int cursor = edit->cursorPosition();
        edit->setText(upper);
        // The cursor moves by the change in length and is clamped to the end. Example: if the
        // upper-case text is one character longer, a cursor at 3 moves to 4.
        edit->setCursorPosition(std::min<int>(cursor + int(upper.size() - text.size()), int(upper.size())));
    });
}

QVector<grid::GridColumn> customerColumns() {
    using grid::Visibility;
    // Only these names start visible; every other name in `all` starts hidden but stays offered.
    // The column order follows `all`.
    const char* shown[] = {"CARIKOD", "CARIADI", "SATICISI", "TLBAKIYE", "DURUM", "SEPET", "ALINDI",
                           "ONAYLANDI", "GORULDU", "HAZIRLANDI", "PARCALIHAZIRLANDI"};
    const char* all[] = {"CARINO", "CARIKOD", "CARIADI", "SATICISI", "TLBAKIYE", "DURUM", "OZELKOD", "KOD1",
                         "KOD2", "KOD3", "KOD4", "KOD5", "TEL1", "TEL2", "ILCE", "IL", "GSM", "SEPET", "YETKILI",
                         "INDIRIM", "VADE", "VADEKONTROLGUN", "VADEKONTROLAY", "VERGIDAIRESI", "VERGINO",
                         "ADRES1", "ADRES2", "ANAGRUP", "ALTGRUP", "FAX1", "FAX2", "EMAIL", "ALINDI",
                         "ONAYLANDI", "GORULDU", "HAZIRLANDI", "PARCALIHAZIRLANDI"};
    QVector<grid::GridColumn> columns;
    for (const char* f : all) {
        grid::GridColumn c;
        c.field = QString::fromLatin1(f);
        c.visibility = Visibility::HiddenOffered;
        // Every name in `shown` also appears in `all`, so each of them ends up Shown.
        for (const char* s : shown)
            if (c.field == QLatin1String(s)) c.visibility = Visibility::Shown;
        columns.push_back(c);
    }
    return columns;
}

}  // namespace

// One line of the details panel: the label and the fields its value is made of.
struct Tseccari::Detail {
    QString label;
    // Builds the shown text from the focused row; valueLabel belongs to GroupBox1.
    std::function<QString(const grid::RowValues&)> value;
    QLabel* valueLabel = nullptr;
};

// Report files are saved into the documents folder taken at construction.
Tseccari::Tseccari(QWidget* parent) : QDialog(parent), raporKlasoru(session::BelgelerKlasoru()) {
    setObjectName(QStringLiteral("seccari"));
    setWindowTitle(u("Cari Seçimi"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);

    // Top panel: the eight buttons, the search box under them.
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel1"));
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    topLayout->addLayout(buttons);
    sBitBtn2 = addStateButton("sBitBtn2", u("Tüm Carileri Listeler"), 0);
    sepettus = addStateButton("sepettus", u("Sipariş sepetinde \nstok olan carileri listeler."), 1);
    alinditus = addStateButton("alinditus", u("Yeni Alınan \nSiparişleri Listeler"), 2);
    onaylanditus = addStateButton("onaylanditus", u("Onaylanan Siparişler"), 3);
    goruldutus = addStateButton("goruldutus", u("Görülen Siparişler"), 4);
    parcalihazirlandi = addStateButton("parcalihazirlandi", u("Eksik Hazırlanan siparişler"), 5);
    hazirlanditus = addStateButton("hazirlanditus", u("Hazırlanan Siparişler"), 6);
    sevktus = addStateButton("sevktus", u("Sevk Edilen Siparişler"), 7);
    // The icons are listed in the same order as the eight buttons below, and i indexes both
    // together.
    const QStyle::StandardPixmap pictures[] = {
        QStyle::SP_FileDialogListView, QStyle::SP_DriveFDIcon,    QStyle::SP_FileDialogNewFolder,
        QStyle::SP_DialogApplyButton,  QStyle::SP_FileDialogContentsView, QStyle::SP_MessageBoxWarning,
        QStyle::SP_DialogOkButton,     QStyle::SP_ArrowForward};
    int i = 0;
    for (QToolButton* b : {sBitBtn2, sepettus, alinditus, onaylanditus, goruldutus, parcalihazirlandi,
                           hazirlanditus, sevktus}) {
        b->setIcon(style()->standardIcon(pictures[i++]));
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    NEdit1 = new QLineEdit(top);
    NEdit1->setObjectName(QStringLiteral("NEdit1"));
    NEdit1->setAccessibleName(QStringLiteral("Arama"));
    NEdit1->setPlaceholderText(u("Cari kodu veya adı, Enter ile ara"));
    QFont searchFont = NEdit1->font();
    searchFont.setPixelSize(18);
    NEdit1->setFont(searchFont);
    upperCaseInput(NEdit1);
    topLayout->addWidget(NEdit1);
    root->addWidget(top);

    // The grid on the left, the details on the right behind a splitter.
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    cxGrid1 = new grid::DataGrid(splitter);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setAccessibleName(u("Cariler"));
    cxGrid1->view()->setAccessibleName(u("Cariler"));
    cxGrid1->setColumns(customerColumns());
    cxGrid1->addFooter(QStringLiteral("CARIKOD"), grid::Aggregate::Count);
    cxGrid1->setGridStyle(grid::listStyle(QStringLiteral("Tahoma"), 12));
    cxGrid1->attach(&CARILER);
    splitter->addWidget(cxGrid1);
    GroupBox1 = new QGroupBox(u("Cari Bilgileri"), splitter);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setAccessibleName(u("Cari Bilgileri"));
    buildDetails();
    // The panel stays hidden until a row is focused.
    GroupBox1->hide();
    splitter->addWidget(GroupBox1);
    // The grid gets three parts of the splitter's width for each part the details panel gets.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    root->addWidget(splitter, 1);

    // Bottom panel.
    auto* bottom = new QHBoxLayout;
    Button1 = new QPushButton(u("Seç"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAccessibleName(u("Seç"));
    // Neither button is auto-default, so Enter in the search box reaches returnPressed instead of
    // pressing a dialog button.
    Button1->setAutoDefault(false);
    Button2 = new QPushButton(u("Vazgeç"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAccessibleName(u("Vazgeç"));
    Button2->setAutoDefault(false);
    bottom->addWidget(Button1);
    bottom->addStretch(1);
    bottom->addWidget(Button2);
    root->addLayout(bottom);

    // Context menu of the grid.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto addItem = [this](const char* name, const char* text) {
        QAction* a = PopupMenu1->addAction(u(text));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    C1 = addItem("C1", "Cari Özeti Göster");
    B1 = addItem("B1", "Bakiyelerini Göster");
    CariAlSatTablosuSatcl1 = addItem("CariAlSatTablosuSatcl1", "Cari Alış Satış Tablosu (Satıcılı)");
    CariTopluAlacakVadeleri1 = addItem("CariTopluAlacakVadeleri1", "Cari Toplu Alacak Vadeleri");

    auto handle = [this](void (Tseccari::*handler)()) {
        // Wraps a member handler so that each signal runs it inside session::guarded.
        return [this, handler] { session::guarded([this, handler] { (this->*handler)(); }); };
    };
    connect(sBitBtn2, &QToolButton::clicked, this, handle(&Tseccari::sBitBtn2Click));
    connect(sepettus, &QToolButton::clicked, this, handle(&Tseccari::sepettusClick));
    // Each button sends its state number to CariSepetVer; state 1, the basket, has its own
    // handler.
    const std::pair<QToolButton*, int> states[] = {{alinditus, 2},         {onaylanditus, 3}, {goruldutus, 4},
                                                   {parcalihazirlandi, 5}, {hazirlanditus, 6}, {sevktus, 7}};
    for (const auto& [button, durum] : states) {
        // The copy is needed because a C++17 lambda cannot capture a structured binding.
        const int n = durum;
        connect(button, &QToolButton::clicked, this,
                [this, n] { session::guarded([this, n] { DurumaGoreListele(n); }); });
    }
    connect(NEdit1, &QLineEdit::returnPressed, this, handle(&Tseccari::NEdit1Enter));
    connect(cxGrid1, &grid::DataGrid::focusedRowChanged, this,
            handle(&Tseccari::cxGrid1DBTableView1FocusedRecordChanged));
    // A double click and Seç both pick the focused customer.
    connect(cxGrid1, &grid::DataGrid::rowDoubleClicked, this, handle(&Tseccari::CariyiAta));
    connect(cxGrid1, &grid::DataGrid::contextMenuRequested, this, [this](const QPoint& at) { PopupMenu1->popup(at); });
    connect(Button1, &QPushButton::clicked, this, handle(&Tseccari::CariyiAta));
    connect(Button2, &QPushButton::clicked, this, handle(&Tseccari::Button2Click));
    connect(C1, &QAction::triggered, this, handle(&Tseccari::C1Click));
    connect(B1, &QAction::triggered, this, handle(&Tseccari::B1Click));
    connect(CariAlSatTablosuSatcl1, &QAction::triggered, this, handle(&Tseccari::CariAlSatTablosuSatcl1Click));
    connect(CariTopluAlacakVadeleri1, &QAction::triggered, this, handle(&Tseccari::CariTopluAlacakVadeleri1Click));
    setTabOrder(NEdit1, cxGrid1);
    // The search box has focus at start, and Tab moves to the grid.
    NEdit1->setFocus();
}

// CARILER, a member, is destroyed before the base class deletes the grid, so the grid is detached
// first.
Tseccari::~Tseccari() { cxGrid1->detach(); }

QToolButton* Tseccari::addStateButton(const char* name, const QString& hint, int) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    // Example: the hint "Yeni Alınan \nSiparişleri Listeler" becomes the accessible name "Yeni
    // Alınan Siparişleri Listeler".
    b->setAccessibleName(QString(hint).replace(QLatin1Char('\n'), QString()).simplified());
    b->setAccessibleDescription(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIconSize(QSize(40, 40));
    b->setMinimumSize(96, 72);
    QFont f = b->font();
    f.setPixelSize(16);
    f.setBold(true);
    b->setFont(f);
    return b;
}

void Tseccari::setButtonCount(QToolButton* button, const QString& caption) {
    button->setText(caption);
    // The name is rebuilt from the tooltip each time, so counts do not pile up. Example:
    // "Onaylanan Siparişler" with "5" gives "Onaylanan Siparişler: 5", and an empty caption gives
    // the bare name.
    const QString name = button->toolTip().replace(QLatin1Char('\n'), QString()).simplified();
    button->setAccessibleName(caption.isEmpty() ? name : name + QStringLiteral(": ") + caption);
}

void Tseccari::buildDetails() {
    // The field name is copied into the lambda, so the value builder does not depend on the
    // lifetime of the literal. lines joins its parts with line breaks; joined gives "A/B", or "/B"
    // when A is empty.
    auto text = [](const char* field) {
        return [f = std::string(field)](const grid::RowValues& r) { return r.asString(f); };
    };
    auto lines = [](std::vector<std::function<QString(const grid::RowValues&)>> parts) {
        return [parts](const grid::RowValues& r) {
            QStringList out;
            for (const auto& p : parts) out << p(r);
            return out.join(QLatin1Char('\n'));
        };
    };
    auto joined = [](const char* a, const char* b) {
        return [a = std::string(a), b = std::string(b)](const grid::RowValues& r) {
            return r.asString(a) + QStringLiteral("/") + r.asString(b);
        };
    };
    const std::pair<const char*, std::function<QString(const grid::RowValues&)>> rows[] = {
        {"CariKod:", text("CARIKOD")},
        {"Cari Adı:", text("CARIADI")},
        {"Yetkili:", text("YETKILI")},
        {"Özel Kod:", text("OZELKOD")},
        {"Ana Grup:", text("ANAGRUP")},
        {"Alt Grup:", text("ALTGRUP")},
        {"Adres:", lines({text("ADRES1"), text("ADRES2"), joined("ILCE", "IL")})},
        {"Vergi D.:", joined("VERGIDAIRESI", "VERGINO")},
        {"Telefon:", lines({text("TEL1"), text("TEL2")})},
        {"Fax:", lines({text("FAX1"), text("FAX2")})},
        {"Gsm:", text("GSM")},
        {"E-mail:", text("EMAIL")},
        {"İndirim %:", text("INDIRIM")},
        {"Vade (Gün):", text("VADE")},
        {"Bakiye:",
         [](const grid::RowValues& r) {
             // The balance is formatted in the amount format of the default locale's number
             // settings, followed by DURUM.
             return QString::fromStdString(data::formatNumber(r.asFloat("TLBAKIYE"), data::kAmountFormat,
                                                              session::numberLocaleOf(QLocale()))) +
                    QStringLiteral(" ") + r.asString("DURUM");
         }},
    };
    auto* form = new QFormLayout(GroupBox1);
    form->setLabelAlignment(Qt::AlignRight);
    for (const auto& [label, value] : rows) {
        // Each detail is kept in details_ for refreshing, and detailValue can find it by its full
        // label.
        auto d = std::make_unique<Detail>();
        d->label = u(label);
        d->value = value;
        auto* caption = new QLabel(d->label, GroupBox1);
        d->valueLabel = new QLabel(GroupBox1);
        // The value label's accessible name is the caption without its colon, e.g. "Bakiye".
        platform::makeValueLabel(d->valueLabel, QString(d->label).remove(QLatin1Char(':')));
        d->valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        d->valueLabel->setWordWrap(true);
        if (d->label == u("Bakiye:")) d->valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        caption->setBuddy(d->valueLabel);
        form->addRow(caption, d->valueLabel);
        details_.push_back(std::move(d));
    }
}

// The match includes the colon, e.g. "Bakiye:"; an unknown label gives nullptr.
QLabel* Tseccari::detailValue(const QString& label) const {
    for (const auto& d : details_)
        if (d->label == label) return d->valueLabel;
    return nullptr;
}

void Tseccari::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // shown_ makes FormShow run only on the first show, not after later hide/show cycles.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void Tseccari::FormShow() {
    const QScreen* s = screen();
    if (!s) return;
    const QRect area = s->availableGeometry();
    // Example: an available area of 1920×1040 gives 1820×940 at 50 pixels in from its top-left
    // corner.
    resize(area.width() - 100, area.height() - 100);
    move(area.left() + 50, area.top() + 50);
    cxGrid1->bestFit();  // the list is empty until the first search: its captions are shown whole
}

// --- counters ------------------------------------------------------------------------------

void Tseccari::SepetSayisiYaz() {
    int n = 0;
    session::withServerDirect(*bag, [&](remote::TServerMethods1Client& proxy) {
        n = proxy.last().SepetSayisi(session::sessionCopy(bilgim));
    });
    setButtonCount(sepettus, sepetButonYazisi(n));
}

void Tseccari::TusSonuclari() {
    // When the server returns no result, sayilar keeps its default values and those are shown.
    TTusSonuclari sayilar;
    session::withServerDirect(*bag, [&](remote::TServerMethods1Client& proxy) {
        if (TTusSonuclari* r = proxy.last().TusSonuclariVer(session::sessionCopy(bilgim)))
            sayilar.Kopyala(*r);
    });
    setButtonCount(alinditus, QString::number(sayilar.Alindi()));
    setButtonCount(onaylanditus, QString::number(sayilar.Onaylandi()));
    setButtonCount(goruldutus, QString::number(sayilar.Goruldu()));
    setButtonCount(parcalihazirlandi, QString::number(sayilar.ParcaliHazirlandi()));
    setButtonCount(hazirlanditus, QString::number(sayilar.Hazirlandi()));
    setButtonCount(sevktus, QString::number(sayilar.SevkEdildi()));
}

// --- lists ---------------------------------------------------------------------------------

void Tseccari::loadCustomers(const std::function<const wire::Table*(remote::TServerMethods1Client&)>& fetch) {
    // The rows are fetched first: a failed call leaves the table as it was.
    wire::Table rows;
    session::withServerDirect(*bag, [&](remote::TServerMethods1Client& proxy) {
        // fetch is handed proxy.last() and makes exactly one server call.
        const wire::Table* t = fetch(proxy.last());  // one call
        if (!t) throw std::runtime_error("Sunucudan cari listesi gelmedi");
        rows = *t;
    });
    CARILER.disableControls();
    CARILER.load(std::move(rows));
    session::SayiBicimiAyarla(CARILER);
    CARILER.enableControls();
    // afterLoad also runs for an empty list, which hides the details panel.
    afterLoad();
}

void Tseccari::afterLoad() {
    cxGrid1->bestFit();
    if (CARILER.rowCount() > 0) cxGrid1->focusRow(0);
    // Called directly because with no rows nothing is focused and no signal arrives, yet the panel
    // must still be hidden.
    cxGrid1DBTableView1FocusedRecordChanged();
}

void Tseccari::CarileriAra() {
    const QString text = aramaMetni(NEdit1->text());
    // text is captured by reference; that is valid because loadCustomers calls fetch before
    // CarileriAra returns.
    loadCustomers([&](remote::TServerMethods1Client& proxy) {
        return proxy.CariAra(session::sessionCopy(bilgim), text);
    });
}

void Tseccari::DurumaGoreListele(int durum) {
    loadCustomers([&](remote::TServerMethods1Client& proxy) {
        return proxy.CariSepetVer(session::sessionCopy(bilgim), durum);
    });
}

void Tseccari::focusSearchBox() {
    // Selecting the text lets the next typing replace the previous search.
    NEdit1->selectAll();
    NEdit1->setFocus();
}

void Tseccari::NEdit1Enter() {
    CarileriAra();
    focusSearchBox();
}

void Tseccari::sBitBtn2Click() {
    // The box is cleared first, so the search runs with whatever aramaMetni makes of an empty
    // text.
    NEdit1->clear();
    CarileriAra();
    focusSearchBox();
}

void Tseccari::sepettusClick() {
    // 1 is the basket state, the one the basket button's counter refers to.
    DurumaGoreListele(1);
    focusSearchBox();
}

void Tseccari::cxGrid1DBTableView1FocusedRecordChanged() {
    if (!cxGrid1->hasFocusedRow()) {
        GroupBox1->hide();
        return;
    }
    const grid::RowValues row = cxGrid1->focusedValues();
    // Every line of the panel is recomputed from the newly focused row.
    for (const auto& d : details_) d->valueLabel->setText(d->value(row));
    GroupBox1->show();
}

// --- picking -------------------------------------------------------------------------------

void Tseccari::CariyiAta() {
    if (!cxGrid1->hasFocusedRow()) return;
    const grid::RowValues row = cxGrid1->focusedValues();
    const std::int64_t carino = row.asInteger("CARINO");
    // A number that is zero, negative or above the int32 range, e.g. 3000000000, picks nothing and
    // the dialog stays open.
    if (carino <= 0 || carino > std::numeric_limits<std::int32_t>::max()) return;
    bilgim->SetCARINO(static_cast<std::int32_t>(carino));
    bilgim->Setcarikod(row.asString("CARIKOD").toStdString());
    bilgim->SetCariAdi(row.asString("CARIADI").toStdString());
    // bilgim is fully updated before the dialog is accepted.
    accept();
}

// Ends the whole process with code 0, not just this dialog.
void Tseccari::Button2Click() { platform::services().exitProcess(0); }

// --- context menu --------------------------------------------------------------------------

bool Tseccari::focusedCustomer(int& carino, QString& saticisi) const {
    if (!cxGrid1->hasFocusedRow()) return false;
    const grid::RowValues row = cxGrid1->focusedValues();
    // carino is narrowed to int here; C1Click and CariAlSatTablosuSatcl1Click require it to be
    // positive, while B1Click passes any value.
    carino = static_cast<int>(row.asInteger("CARINO"));
    saticisi = row.asString("SATICISI");
    return true;
}

bool Tseccari::askDates(bool two, QDate& tarih1, QDate& tarih2) {
    Ttarihsec dialog(this);
    // tekTarih makes the date dialog ask for a single date.
    if (!two) dialog.tekTarih();
    if (dialog.exec() != QDialog::Accepted) return false;
    tarih1 = dialog.tarih1();
    // With a single date, tarih2 is the same as tarih1.
    tarih2 = two ? dialog.tarih2() : tarih1;
    return true;
}

void Tseccari::C1Click() {
    int carino = 0;
    QString saticisi;
    if (!focusedCustomer(carino, saticisi) || carino <= 0) return;
    QDate d1, d2;
    // Report 6 for the focused customer, with the chosen date as both ends of the range.
    if (askDates(false, d1, d2)) RaporAc(6, carino, saticisi, d1, d1);
}

void Tseccari::CariAlSatTablosuSatcl1Click() {
    int carino = 0;
    QString saticisi;
    if (!focusedCustomer(carino, saticisi) || carino <= 0) return;
    QDate d1, d2;
    // The table is for the session's current customer, not the row's.
    if (askDates(true, d1, d2)) RaporAc(7, bilgim->CARINO(), saticisi, d1, d2);
}

void Tseccari::CariTopluAlacakVadeleri1Click() {
    const QString metin = topluAlacakSaticisi(bilgim->MusteriTipi(), QString::fromStdString(bilgim->ADI()));
    QDate d1, d2;
    // Report 6 without a customer (carino 0) and with the text from topluAlacakSaticisi, so no
    // focused row is needed.
    if (askDates(false, d1, d2)) RaporAc(6, 0, metin, d1, d1);
}

void Tseccari::B1Click() {
    int carino = 0;
    QString saticisi;
    if (!focusedCustomer(carino, saticisi)) return;
    // When bakiyeleriGoster is unset, the menu item does nothing.
    if (bakiyeleriGoster) bakiyeleriGoster(this, carino);
}

void Tseccari::RaporAc(int raporno, int carino, const QString& metin, const QDate& tarih1, const QDate& tarih2) {
    const QString file = raporDosyasi(raporKlasoru, raporno, carino);
    // Removing the old file means that, after a failed fetch, the existence check at the end finds
    // no file and opens none.
    if (QFile::exists(file)) QFile::remove(file);
    std::optional<QByteArray> bytes;
    {
        session::ClosesConnection closes{*bag};
        // open is outside the try, so a connection failure propagates, while errors from the call
        // or the stream are swallowed.
        bag->open();  // a failure to connect is reported like any other error of the window
        try {
            remote::TServerMethods1Client proxy(*bag);
            std::int64_t size = 0;
            const std::string* stream = proxy.RaporGetir(raporno, raporno, bilgim->Sirano(), carino, metin,
                                                         gunSayisi(tarih1), gunSayisi(tarih2), size);
            bytes = remote::readStream(stream, size);
        } catch (...) {
            bytes.reset();  // no report, no message
        }
    }
    // Empty or missing bytes write nothing.
    if (bytes && !bytes->isEmpty()) {
        // Written whole or not at all: an interrupted write leaves no half file behind.
        QSaveFile out(file);
        if (out.open(QIODevice::WriteOnly) && out.write(*bytes) == bytes->size()) out.commit();
        else out.cancelWriting();
    }
    // Only a file written by this call can exist here, since any older one was removed above.
    if (QFile::exists(file)) platform::services().openUrl(QUrl::fromLocalFile(file));
}

}  // namespace account
