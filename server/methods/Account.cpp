/*
 * Registers the account methods on the registry: the statement, one invoice's lines and totals,
 * one collection's entries, the card payment behind a collection and its PDF receipt, the balance
 * and the overdue warning. Each method is declared with its inputs, result columns and an access
 * rule, then given a handler that reads the captured Storage. Every handler that touches customer
 * data passes the customer it found, together with the caller, to customerFor before building
 * rows. The static column lists serve both the declaration and makeTable, so each appended row
 * must give its values in exactly that column order.
 */
#include "server/methods/Tables.h"

#include <cmath>
#include <algorithm>
#include <cstdio>

#include "server/Documents.h"

namespace server::methods {

// The handlers capture this reference, not a copy, so the Storage behind the registry must outlive
// every method registered here.
void registerAccountMethods(Registry& r) {
    Storage& db = r.storage();

    // ------------------------------------------------------------ account
    static const Columns statementColumns = {
        {"CARINO", kInt}, {"TARIH", kDate}, {"TURADI", kText, 50}, {"EVRAK", kText, 30},
        {"BORC", kFloat}, {"ALACAK", kFloat}, {"KUR", kText, 5}, {"BAKIYE", kFloat},
        {"D", kText, 1}, {"IDNO", kInt}, {"ACIKLAMA", kText, 250}};
    r.add(Method("CariEkstreVer",
                 "The customer's account movements in date order: `TURADI` the movement's kind (\"Satış Faturası\", "
                 "\"Tahsilat\", ...), `EVRAK` the document number, `BORC` debit, `ALACAK` credit, `BAKIYE` the "
                 "running balance and `D` its side (\"B\" debtor, \"A\" creditor, \" \" settled), `IDNO` the "
                 "movement (for `FaturaGetir`, `FaturaAltGetir`, `Tahsilat` and `SanalposSiranoVer`).")
              .in("carino", wire::Kind::Int32, "the customer")
              .returnsTable(wire::Kind::RowSet, "one row per movement", statementColumns)
              .forCustomer(),
          [&db](const wire::Call& c, const Caller& who) {
        // Only the customer returned by customerFor is used below; the raw argument is not read
        // again.
        Customer cu = customerFor(db, who, argInt(c, 0));
        Table t = makeTable(statementColumns);
        // The running balance is kept unrounded and rounded only for output, so rounding does not
        // add up over many rows; e.g. a debit of 100 then a credit of 30 gives 70 on the second
        // row.
        double balance = 0;
        for (const Movement& m : db.movements(cu.carino)) {
            balance += m.debit - m.credit;
            // The values follow statementColumns position by position; a column added there needs
            // a value at the same position here.
            t.appendRow({I(m.carino), D(m.date), S(m.type), S(m.docNo), F(m.debit), F(m.credit), S(m.currency),
                         F(round2(balance)), S(balanceMarker(balance)), I(m.idno), S(m.description)});
        }
        return Value::rowSet(std::move(t));
    });

    static const Columns invoiceColumns = {
            {"OEMNO", kText, 50}, {"STOKADI", kText, 150}, {"FINISHKOD", kText, 50}, {"MARKA", kText, 50},
            {"MODEL", kText, 50}, {"ANAGRUP", kText, 50}, {"OZELKOD", kText, 25}, {"BIRIM", kText, 20},
            {"BARKOD", kText, 50}, {"STOKHAR_HAREKETTARIHI", kDate}, {"STOKHAR_HAREKETTIPI2", kText, 50},
            {"EVRAKNO", kText, 30}, {"STOKHAR_MIKTAR", kFloat}, {"STOKHAR_TLBIRIMFIYATI", kFloat},
            {"STOKHAR_TLVERGI", kFloat}, {"STOKHAR_TLTUTAR", kFloat}, {"STOKHAR_INDIRIM1", kFloat},
            {"STOKHAR_INDIRIM2", kFloat}, {"STOKHAR_INDIRIM3", kFloat}, {"STOKHAR_INDIRIM4", kFloat},
            {"STOKHAR_INDIRIM5", kFloat}, {"STOKHAR_INDIRIM6", kFloat}, {"STOKHAR_INDIRIM7", kFloat},
            {"STOKHAR_INDIRIM8", kFloat}, {"STOKHAR_DOVIZBIRIMFIYATI", kFloat}, {"STOKHAR_DOVIZVERGI", kFloat},
            {"STOKHAR_DOVIZTUTAR", kFloat}, {"IRSALIYEEVRAKNO", kText, 30}, {"STOKHAR_IRSTARIHI", kDate},
            {"KDV", kFloat}, {"STOKHAR_PARTI", kText, 20}, {"STOKHAR_BEDEN", kText, 20}, {"STOKHAR_RENK", kText, 20},
            {"SATIRACIKLMASI", kText, 100}, {"STOKHAR_TOPLAMINDIRIM", kFloat}, {"STOKHAR_MASRAF1", kFloat},
            {"STOKHAR_MASRAF2", kFloat}, {"STOKHAR_TOPLAMMASRAF", kFloat}, {"STOKHAR_DOVIZTOPLAMINDIRIM", kFloat},
            {"STOKHAR_DOVIZTOPLAMMASRAF", kFloat}, {"STOKHAR_SAAT", kText, 5}, {"STOKHAR_NETTLBIRIMFIYATI", kFloat},
            {"STOKHAR_NETDOVIZBIRIMFIYATI", kFloat}, {"STOKHAR_NETTLTUTAR", kFloat}, {"STOKHAR_NETDOVIZTUTAR", kFloat},
            {"STOKHAR_KURTL", kFloat}, {"STOKHAR_VADE", kInt}, {"SIPARISTIPI", kText, 20},
            {"SIPARISEVRAKNO", kText, 30}, {"SIPARISTARIHI", kDate}, {"IRSALIYETIPINO", kInt},
            {"IRSALIYETIP2", kText, 30}, {"STOKCARIKOD", kText, 25}, {"SUBE_NO", kInt}, {"STOKHAR_CARINO", kInt},
            {"KUR_KURSIMGE", kText, 5}, {"SATICIADI", kText, 50}, {"URETICIKODU", kText, 50}, {"DPKOD", kText, 25},
            {"ENADI", kText, 50}, {"PKOD", kText, 25}, {"BELGENO", kText, 30}, {"IDNO", kInt}};
    r.add(Method("FaturaGetir",
                 "The lines of one invoice, one row per line; every row repeats the header (date "
                 "`STOKHAR_HAREKETTARIHI`, kind `STOKHAR_HAREKETTIPI2`, `SATICIADI`, `EVRAKNO`, `STOKHAR_VADE` in "
                 "days). `STOKHAR_TLTUTAR` = quantity x price; `STOKHAR_INDIRIM1`-`4` are the rates; the "
                 "foreign-currency and unused columns are 0 or empty.")
              .in("carino", wire::Kind::Int32, "the customer")
              .in("idnosu", wire::Kind::Int32, "the invoice's movement (`IDNO` of `CariEkstreVer`)")
              .returnsTable(wire::Kind::RowSet, "one row per invoice line", invoiceColumns)
              .forCustomer()
              .refuses({"Fatura bulunamadı: <idnosu>"}),
          [&db](const wire::Call& c, const Caller& who) {
        Customer cu = customerFor(db, who, argInt(c, 0));
        int idno = argInt(c, 1);
        auto inv = db.invoice(idno);
        // One message covers a missing movement, another customer's movement and a movement whose
        // type lacks "Fatura", so the answer never tells which of these it was.
        if (!inv || inv->movement.carino != cu.carino || inv->movement.type.find("Fatura") == std::string::npos)
            refuse("Fatura bulunamadı: " + std::to_string(idno));
        Table t = makeTable(invoiceColumns);
        const Movement& m = inv->movement;
        for (const InvoiceLine& l : inv->lines) {
            const Stock& s = l.item;
            LineAmounts a = lineAmounts(l.qty, l.price, l.discounts, l.vat);
            // The waybill number replaces the document number's first three characters with "IRS",
            // e.g. "FAT000123" gives "IRS000123"; the min keeps substr from throwing out_of_range
            // when the number is shorter than three characters, which then gives just "IRS".
            std::string waybill = "IRS" + m.docNo.substr(std::min<std::size_t>(3, m.docNo.size()));
            // Only the first four discount rates are sent, the foreign-currency columns are 0 with
            // an exchange rate of 1.0, and the waybill and order dates are the movement date
            // floored to its whole day.
            t.appendRow({S(s.oemNo), S(s.name), S(s.finishCode), S(s.brand), S(s.model), S(s.group), S(s.specialCode),
                         S(s.unit), S(s.code), D(m.date), S(m.type), S(m.docNo), F(l.qty), F(l.price), F(a.vat),
                         F(a.gross), F(l.discounts[0]), F(l.discounts[1]), F(l.discounts[2]), F(l.discounts[3]),
                         F(0), F(0), F(0), F(0), F(0), F(0), F(0), S(waybill), D(std::floor(m.date)), F(l.vat), S(""),
                         S(""), S(""), S(""), F(a.discount), F(0), F(0), F(0), F(0), F(0), S(timeOfDay(m.date)),
                         F(a.netUnit), F(0), F(a.net), F(0), F(1.0), I(inv->dueDays), S("Normal"), S(""),
                         D(std::floor(m.date)), I(1), S("Satış İrsaliyesi"), S(cu.code), I(0), I(cu.carino), S("TL"),
                         S(inv->repName), S(s.makerCode), S(s.deptCode), S(""), S(s.productCode), S(m.docNo),
                         I(m.idno)});
        }
        return Value::rowSet(std::move(t));
    });

    static const Columns invoiceTotalColumns = {
        {"TOPLAM", kFloat}, {"TOPLAMINDIRIM", kFloat}, {"MATRAH", kFloat}, {"KDVTUTAR", kFloat}, {"KDVDAHIL", kFloat}};
    r.add(Method("FaturaAltGetir",
                 "The totals of one invoice in one row: `TOPLAM` gross, `TOPLAMINDIRIM` discounts, `MATRAH` net, "
                 "`KDVTUTAR` VAT, `KDVDAHIL` net + VAT (the statement line's `BORC`).")
              .in("idnosu", wire::Kind::Int32, "the invoice's movement (`IDNO` of `CariEkstreVer`)")
              .returnsTable(wire::Kind::RowSet, "one row", invoiceTotalColumns)
              .refuses({"Fatura bulunamadı: <idnosu>"})
              .forNonZeroCustomer(),
          [&db](const wire::Call& c, const Caller& who) {
        // There is no customer argument here, so the invoice is looked up first and its own
        // customer is passed to customerFor with the caller.
        int idno = argInt(c, 0);
        auto inv = db.invoice(idno);
        if (!inv || inv->movement.type.find("Fatura") == std::string::npos)
            refuse("Fatura bulunamadı: " + std::to_string(idno));
        customerFor(db, who, inv->movement.carino);
        // The per-line amounts are summed unrounded and only the totals are rounded; KDVDAHIL
        // rounds the unrounded net plus VAT, not the two rounded figures.
        double gross = 0, disc = 0, net = 0, vat = 0;
        for (const InvoiceLine& l : inv->lines) {
            LineAmounts a = lineAmounts(l.qty, l.price, l.discounts, l.vat);
            gross += a.gross;
            disc += a.discount;
            net += a.net;
            vat += a.vat;
        }
        Table t = makeTable(invoiceTotalColumns);
        t.appendRow({F(round2(gross)), F(round2(disc)), F(round2(net)), F(round2(vat)), F(round2(net + vat))});
        return Value::rowSet(std::move(t));
    });

    static const Columns collectionColumns = {
        {"Tarih", kDate},  {"Türü", kText, 30},         {"Cins", kText, 30},  {"EvrakNo", kText, 30},
        {"Vade", kDate},   {"Tutar", kFloat},           {"Kur", kText, 5},    {"KurTL", kFloat},
        {"Açıklama", kText, 250}, {"Döviz Tutar", kFloat}, {"Ref", kText, 30}, {"Saat", kText, 5}};
    r.add(Method("Tahsilat",
                 "The entries of one collection, columns named as the client shows them; \"Cins\" is "
                 "\"Kredi Kartı\" or \"Havale\".")
              .in("idnosu", wire::Kind::Int32, "the collection's movement (`IDNO` of `CariEkstreVer`)")
              .returnsTable(wire::Kind::RowSet, "one row per entry", collectionColumns)
              .refuses({"Tahsilat bulunamadı: <idnosu>"})
              .forNonZeroCustomer(),
          [&db](const wire::Call& c, const Caller& who) {
        int idno = argInt(c, 0);
        // An id with no entries is refused, so an empty table is never returned.
        Table t = makeTable(collectionColumns);
        auto entries = db.collection(idno);
        if (entries.empty()) refuse("Tahsilat bulunamadı: " + std::to_string(idno));
        // The customer is taken from the first entry alone; the entries of one collection are
        // treated as belonging to one customer.
        customerFor(db, who, entries.front().carino);
        for (const CollectionEntry& e : entries)
            t.appendRow({D(e.date), S("Tahsilat"), S(e.kind), S(e.docNo), D(e.dueDate), F(e.amount), S("TL"), F(1.0),
                         S(e.description), F(0), S(e.ref), S(timeOfDay(e.date))});
        return Value::rowSet(std::move(t));
    });

    r.add(Method("SanalposSiranoVer", "The card payment behind a collection.")
              .in("idnosu", wire::Kind::Int32, "the collection's movement (`IDNO` of `CariEkstreVer`)")
              .returns(wire::Kind::Int32, "the card payment's number (`sirano` of `SAnalPosPdfVer`), 0 when the "
                                          "movement was not paid by card")
              .forNonZeroCustomer(),
          [&db](const wire::Call& c, const Caller& who) {
        // The result stays 0 when the id has no entries or no entry has a card number; when
        // several do, the last one in the list wins.
        int sirano = 0;
        auto entries = db.collection(argInt(c, 0));
        // customerFor is reached only when entries exist, so an unknown id answers 0.
        if (!entries.empty()) customerFor(db, who, entries.front().carino);
        for (const CollectionEntry& e : entries)
            if (e.cardSirano > 0) sirano = e.cardSirano;
        return Value::int32(sirano);
    });

    r.add(Method("SAnalPosPdfVer", "The receipt of a card payment.")
              .in("sirano", wire::Kind::Int32, "the card payment (from `SanalposSiranoVer`)")
              .streamLength("boy")
              .returns(wire::Kind::Stream, "the receipt as a PDF file; empty (length 0) when there is no such payment")
              .forNonZeroCustomer(),
          [&db](const wire::Call& c, const Caller& who) {
        // The checks run in order: payment, its customer, access, then the PDF; a missing payment
        // or a missing customer both give an empty stream rather than a refusal.
        auto p = db.cardPayment(argInt(c, 0));
        if (!p) return Value::stream({});
        auto cu = db.customer(p->carino);
        if (!cu) return Value::stream({});
        customerFor(db, who, cu->carino);
        return Value::stream(receiptPdf(*p, *cu));
    });


    // ------------------------------------------------------------ status and warning
    r.add(Method("CariDurumVer", "The customer's balance.")
              .in("carino", wire::Kind::Int32, "the customer")
              .returns(wire::Kind::Text, "debit minus credit with two decimals and a point, e.g. \"1234.50\"")
              .forCustomer(),
          [&db](const wire::Call& c, const Caller& who) {
        Customer cu = customerFor(db, who, argInt(c, 0));
        auto [debit, credit] = db.debitCredit(cu.carino);
        char buf[64];
        // The balance is total debit minus total credit with two decimals, e.g. debit 1500 and
        // credit 265.5 give "1234.50"; a negative result means the customer is in credit.
        std::snprintf(buf, sizeof buf, "%.2f", round2(debit - credit));
        return Value::text(buf);
    });

    r.add(Method("CariVadeGunGecmismiBul",
                 "The overdue warning: the oldest debits are paid first with all credits, and what remains past "
                 "its due date is named.")
              .in("carino", wire::Kind::Int32, "the customer")
              .returns(wire::Kind::Text, "empty, or \"Vadesi geçmiş 1.234,50 TL bakiyeniz var (en eski vade 12 gün "
                                         "önce). Lütfen ödemenizi yapınız.\"")
              .forCustomer(),
          [&db](const wire::Call& c, const Caller& who) {
        Customer cu = customerFor(db, who, argInt(c, 0));
        // Today and the oldest due date are both floored to whole days, so the count is in
        // calendar days: 45000.7 and 44988.3 become 45000 and 44988, giving 12.
        double today = std::floor(nowAsDays());
        auto [amount, oldest] = db.overdue(cu.carino, today);
        // Anything under one cent counts as nothing overdue and gives the empty answer.
        if (amount < 0.01) return Value::text("");
        int days = static_cast<int>(today - std::floor(oldest));
        return Value::text("Vadesi geçmiş " + formatMoneyTr(amount) + " TL bakiyeniz var (en eski vade " +
                           std::to_string(days) + " gün önce). Lütfen ödemenizi yapınız.");
    });

}

}  // namespace server::methods
