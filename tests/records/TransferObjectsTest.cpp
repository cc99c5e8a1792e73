/*
 * Tests the transfer-object classes whose type carries the mobilstokunit prefix. TMobilCariBilgisi
 * holds text and floating fields, and the TAcilisEkranlariki wrapper's FEkranlar member is an
 * array of nested TAcilisEkran objects. The tests pin the member order and defaults on the wire,
 * show that Kopyala and a text round trip keep every field, and list which malformed objects
 * fromJson rejects with wire::Error. A wrapper's nested entries get ids that continue after the
 * wrapper's own id.
 */
#include <gtest/gtest.h>

#include "records/TransferObjects.h"

using json = nlohmann::ordered_json;

namespace {

TMobilCariBilgisi filledCustomer() {
    TMobilCariBilgisi c;
    c.SetCARINO(1042);
    c.SetCARIKOD("120.01.042");
    c.SetCARIADI("Öztürk Oto");
    c.SetOzelKod("OK1");
    c.SetAnaGrup("Bayi");
    c.SetAltGrup("İstanbul");
    c.SetADRES1("Sanayi Sitesi 4. Blok");
    c.SetADRES2("No: 12");
    c.SetILCE("Ümraniye");
    c.SetTEL1("0216 111 11 11");
    c.SetTEL2("0216 222 22 22");
    c.SetFAX1("0216 333 33 33");
    c.SetFAX2("0216 444 44 44");
    c.SetGSM("0532 000 00 00");
    c.SetEMAIL("info@ozturk.com.tr");
    c.SetYETKILI("Hasan Öztürk");
    c.SetSEHIR("İstanbul");
    c.SetULKE("Türkiye");
    c.SetSATICIADI("Çağla Işık");
    c.SetSATICITELEFON("0212 555 00 00");
    c.SetSATICIMAIL("satis@ornek.com.tr");
    c.SetVERGIDAIRESI("Ümraniye");
    c.SetVERGINO("1234567890");
    c.SetTLBORC(15000.25);
    c.SetTLALACAK(12000.5);
    c.SetTLBAKIYE(2999.75);
    c.SetKULLANICIADI("hasan");
    c.SetSIFRE("gizli");
    c.SetMAIL("hasan@ozturk.com.tr");
    c.SetBILGISAYARID("ABC123");
    return c;
}

// Builds one entry; the strings are moved into the setters.
TAcilisEkran entry(int sira, std::string resim, std::string baslik, std::string arama) {
    TAcilisEkran e;
    e.SetSiraNo(sira);
    e.SetResim(std::move(resim));
    e.SetBaslik(std::move(baslik));
    e.SetArama(std::move(arama));
    return e;
}

}  // namespace

TEST(TMobilCariBilgisi, DefaultsAndMemberOrderOnTheWire) {
    const json j = TMobilCariBilgisi().toJson();
    EXPECT_EQ(j["type"], "mobilstokunit.TMobilCariBilgisi");
    std::vector<std::string> names;
    // Collects the member names in the order that ordered_json kept from toJson.
    for (auto it = j["fields"].begin(); it != j["fields"].end(); ++it) names.push_back(it.key());
    // This is the fixed wire order, which is neither sorted nor the fixture's setter order, and it
    // names the same 30 fields the fixture sets.
    const std::vector<std::string> expected = {
        "FBILGISAYARID", "FSEHIR", "FFAX1", "FSATICIMAIL", "FSATICIADI", "FCARIADI", "FEMAIL",
        "FVERGIDAIRESI", "FYETKILI", "FAltGrup", "FTEL2", "FSIFRE", "FGSM", "FTEL1", "FADRES2",
        "FTLBORC", "FTLALACAK", "FADRES1", "FULKE", "FAnaGrup", "FCARINO", "FTLBAKIYE", "FVERGINO",
        "FMAIL", "FOzelKod", "FKULLANICIADI", "FSATICITELEFON", "FCARIKOD", "FFAX2", "FILCE"};
    EXPECT_EQ(names, expected);
    // Text members default to empty, and every other member to zero. get<double> reads the integer
    // CARINO as well as the floating amounts.
    for (auto it = j["fields"].begin(); it != j["fields"].end(); ++it) {
        if (it.value().is_string()) EXPECT_EQ(it.value(), "") << it.key();
        else EXPECT_EQ(it.value().get<double>(), 0.0) << it.key();
    }
}

TEST(TMobilCariBilgisi, KopyalaAndRoundTripKeepEveryField) {
    const TMobilCariBilgisi src = filledCustomer();
    const json def = TMobilCariBilgisi().toJson()["fields"];
    // ASSERT stops the test at the first field the fixture left at its default, before the copy
    // comparisons run.
    for (auto it = def.begin(); it != def.end(); ++it)
        ASSERT_NE(src.toJson()["fields"][it.key()], it.value()) << "fixture leaves " << it.key() << " unset";
    TMobilCariBilgisi copy;
    copy.Kopyala(src);
    EXPECT_EQ(copy, src);
    // The object goes through text and carries id 9, and fromJson ignores that id when rebuilding
    // the record.
    EXPECT_EQ(TMobilCariBilgisi::fromJson(json::parse(src.toJson(9).dump())), src);
    EXPECT_DOUBLE_EQ(copy.TLBAKIYE(), 2999.75);
}

TEST(TMobilCariBilgisi, ObjectWithOnlyTheNameKeepsEverythingElseEmpty) {
    // Only FCARIADI is given, so the result must equal a default record with just the name set.
    const auto c = TMobilCariBilgisi::fromJson(json::parse(
        R"({"type":"mobilstokunit.TMobilCariBilgisi","id":1,"fields":{"FCARIADI":"Öztürk Oto"}})"));
    EXPECT_EQ(c.CARIADI(), "Öztürk Oto");
    TMobilCariBilgisi expected;
    expected.SetCARIADI("Öztürk Oto");
    EXPECT_EQ(c, expected);
    EXPECT_EQ(c.CARINO(), 0);
    EXPECT_EQ(c.ADRES1(), "");
}

TEST(TMobilCariBilgisi, RejectsOtherClassesAndWrongKinds) {
    // A TAcilisEkran object has another type and is refused. Text with a decimal comma for a
    // floating field is also refused, so numbers are never parsed out of strings.
    EXPECT_THROW(TMobilCariBilgisi::fromJson(TAcilisEkran().toJson()), wire::Error);
    // The session record's class name in another unit is not this class.
    EXPECT_THROW(TMobilCariBilgisi::fromJson(json::parse(
                     R"({"type":"baglantiu.TMobilCariBilgisi","id":1,"fields":{}})")),
                 wire::Error);
    EXPECT_THROW(TMobilCariBilgisi::fromJson(json::parse(
                     R"({"type":"mobilstokunit.TMobilCariBilgisi","id":1,"fields":{"FTLBORC":"12,5"}})")),
                 wire::Error);
}

TEST(TAcilisEkranlariki, EmptyArrayGivesNoEntries) {
    const auto w = TAcilisEkranlariki::fromJson(json::parse(
        R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":[]}})"));
    EXPECT_TRUE(w.Ekranlar().empty());
    // A default wrapper writes an empty array rather than leaving the member out.
    EXPECT_EQ(TAcilisEkranlariki().toJson().dump(),
              R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":[]}})");
}

TEST(TAcilisEkranlariki, EntriesKeepTheirOrderAndForm) {
    TAcilisEkranlariki w;
    // The entries are given out of SiraNo order to show that the array keeps the order it was
    // given and is not sorted.
    w.SetEkranlar({entry(2, "FFD8FF", "Kampanya", "#KAMPANYA#"), entry(1, "", "Yeni ürünler", "#YENİ#")});
    const json j = w.toJson(1);
    // The wrapper takes id 1 and its entries are numbered 2 and 3 after it, following the order of
    // output.
    EXPECT_EQ(j.dump(),
              R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":[)"
              R"({"type":"mobilstokunit.TAcilisEkran","id":2,"fields":{"FSiraNo":2,"FResim":"FFD8FF","FBaslik":"Kampanya","FArama":"#KAMPANYA#"}},)"
              R"({"type":"mobilstokunit.TAcilisEkran","id":3,"fields":{"FSiraNo":1,"FResim":"","FBaslik":"Yeni ürünler","FArama":"#YENİ#"}}]}})");
    const auto back = TAcilisEkranlariki::fromJson(json::parse(j.dump()));
    ASSERT_EQ(back.Ekranlar().size(), 2u);
    EXPECT_EQ(back.Ekranlar()[0].SiraNo(), 2);
    EXPECT_EQ(back.Ekranlar()[1].Arama(), "#YENİ#");
    EXPECT_EQ(back, w);

    TAcilisEkranlariki copy;
    copy.SetEkranlar({entry(9, "", "", "")});
    copy.Kopyala(w);  // replaces, never appends
    EXPECT_EQ(copy, w);
}

TEST(TAcilisEkranlariki, MalformedEntriesAreRejected) {
    // The cases are an object where the array belongs, a nested object of another class, a null
    // element, and a nested field of the wrong kind.
    const char* cases[] = {
        R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":{}}})",
        R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":[{"type":"mobilstokunit.TMobilCariBilgisi","id":2,"fields":{}}]}})",
        R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":[null]}})",
        R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{"FEkranlar":[{"type":"mobilstokunit.TAcilisEkran","id":2,"fields":{"FSiraNo":"1"}}]}})",
    };
    for (const char* text : cases)
        EXPECT_THROW(TAcilisEkranlariki::fromJson(json::parse(text)), wire::Error) << text;
    // A missing member leaves the wrapper empty.
    EXPECT_TRUE(TAcilisEkranlariki::fromJson(json::parse(
                    R"({"type":"mobilstokunit.TAcilisEkranlariki","id":1,"fields":{}})"))
                    .Ekranlar()
                    .empty());
}
