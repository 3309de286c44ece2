// The string table of the compiled resource script, read back from this program's own module
// (the resources are linked into every test program): every text must arrive exactly as it is
// written, accents, typographic apostrophes, quotes, format placeholders and line feeds
// included, and no other string may be there. The expected texts use \u escapes so that
// they do not depend on the encoding of this source.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "product/product_names.h"
#include "support/test_support.h"

namespace {

using glt::test::OwnModule;

// Pairs a string number with the exact text expected for it; id is passed straight to LoadStringW.
struct StringCase {
    UINT id;
    const wchar_t* text;
};

// Every numbered string of the table, by its number.
const StringCase kStrings[] = {
    {57344, L"Glintora - Installation"},
    {1, L"Glintora 7"},
    {2, L"Glintora - Installation"},
    {3, L"Glintora"},
    {4,
     L"%d instances d'Glintora sont actuellement ouvertes. Si vous cliquez sur \"Oui\", le programme d'installation "
     L"tentera de les fermer sans enregistrer le travail en cours. \n\nPoursuivre l'installation ?"},
    {6, L"Ceci aura pour effet de compl\u00e8tement d\u00e9sinstaller Glintora 7.\nSouhaitez-vous continuer ?"},
    {7, L"Veuillez accepter l'accord de licence"},
    {8, L"&Terminer >"},
    {9, L"Glintora 7 a \u00e9t\u00e9 correctement install\u00e9."},
    {10, L"Cliquez sur le bouton Terminer pour quitter cette installation."},
    {11, L"Voulez-vous vraiment annuler l'installation d'Glintora 7 ?"},
    {12, L"S\u00e9lectionnez le dossier dans lequel Glintora 7 doit \u00eatre install\u00e9."},
    {13,
     L"Le nom de dossier saisi est incorrect. Merci de le corriger.\nSi vous souhaitez cr\u00e9er un nouveau dossier, "
     L"s\u00e9lectionnez son dossier parent et cliquez sur le bouton \"Cr\u00e9er un nouveau dossier\"."},
    {14,
     L"Glintora ver. 7 ne peut \u00eatre install\u00e9 dans le m\u00eame dossier qu'une version ant\u00e9rieure. "
     L"Veuillez s\u00e9lectionner un autre dossier."},
    {15,
     L"L'installation d'Glintora a \u00e9t\u00e9 interrompue. Veuillez fermer manuellement les autres instances "
     L"d'Glintora, sans oublier d'enregistrer votre travail, puis relancez l'installation."},
    {16,
     L"Glintora v. %d.%02d.%02d.%02d est d\u00e9j\u00e0 install\u00e9 sur cet ordinateur. Vous tentez d'installer la "
     L"version ant\u00e9rieure n\u00b0 %d.%02d.%02d.%02d .\n\nSouhaitez-vous vraiment continuer ?"},
    {17,
     L"Glintora ver. %d.%02d.%02d.%02d est d\u00e9j\u00e0 install\u00e9 sur cet ordinateur.\n\nSouhaitez-vous lancer "
     L"\u00e0 nouveau cette installation pour s\u00e9lectionner d'autres options ou r\u00e9parer les fichiers ?"},
    {18,
     L"Les fichiers d'installation sont endommag\u00e9s - l'installation est interrompue.\n\nVeuillez \u00e0 nouveau "
     L"t\u00e9l\u00e9charger le produit depuis " GLT_MAKER_SITE_A L" et red\u00e9marrer l'installation."},
    {19,
     L"Ce dossier contient d\u00e9j\u00e0 une version ant\u00e9rieure d'Glintora 7. Pour proc\u00e9der \u00e0 une mise "
     L"\u00e0 jour ou r\u00e9installer cette version, merci de ne pas changer le dossier de destination."},
    {20,
     L"Glintora 7 a \u00e9t\u00e9 compl\u00e8tement d\u00e9sinstall\u00e9 de cet ordinateur.\n\nSi certains fichiers "
     L"n'ont pas encore \u00e9t\u00e9 supprim\u00e9s, ils le seront au prochain red\u00e9marrage de votre ordinateur."},
    {21, L"Oui"},
    {22, L"Non"},
    {23, L"Erreur : Veuillez entrer un nom de groupe valide, de 3 lettres minimum."},
    {24, L"Erreur : Impossible de cr\u00e9er les raccourcis dans ce groupe, veuillez choisir un autre nom."},
    {26,
     L"Cliquez sur le bouton Parcourir puis s\u00e9lectionnez un dossier sur le disque amovible, la cl\u00e9 USB ou le "
     L"disque r\u00e9seau."},
    {27,
     L"Veuillez tout d\u2019abord cliquer sur le bouton Parcourir puis s\u00e9lectionner le dossier pour "
     L"l\u2019installation portable."},
    {28,
     L"Pour d\u00e9marrer la version portable d'Glintora, double-cliquez sur l'ic\u00f4ne 'StartGT7' disponible ici "
     L":\n%s"},
    {30,
     L"Il est n\u00e9cessaire de red\u00e9marrer votre ordinateur avant de pouvoir utiliser ce produit - il risque de "
     L"ne pas fonctionner correctement dans le cas contraire."},
    {31, L"Red\u00e9marrer l\u2019ordinateur lorsque je cliquerai sur \"Terminer\""},
    {33,
     L"Une instance d'Glintora est actuellement ouverte. Si vous cliquez sur \"Oui\", le programme d'installation "
     L"tentera de la fermer sans enregistrer le travail en cours. \n\nPoursuivre l'installation ?"},
    {34,
     L"L'installation d'Glintora 7 a \u00e9chou\u00e9 : le programme n'a pas pu \u00eatre copi\u00e9 dans le "
     L"dossier\n%s\n"
     L"V\u00e9rifiez que ce dossier peut \u00eatre cr\u00e9\u00e9 et modifi\u00e9, puis relancez l'installation."},
    {35, L"Le journal de l'installation indique ce qui s'est pass\u00e9 :\n%s"},
    {101, L"Aide d'Glintora 7"},
};

// Each string is read twice. The zero-size read gives the stored length, and the 4096-character
// read gives the copied text. LoadStringW keeps room for a terminator, so it would cut any text
// longer than 4095 characters; the first comparison catches what the second alone could miss.
TEST(StringTable, EveryTextArrivesIntact) {
    for (const StringCase& c : kStrings) {
        SCOPED_TRACE(testing::Message() << "string " << c.id);
        const std::wstring expected = c.text;
        // With a zero-size buffer LoadStringW reports the stored length, which no buffer cuts.
        const wchar_t* stored = nullptr;
        // The buffer argument gets the address of a pointer because, in this form, LoadStringW
        // writes a read-only pointer to the resource text there instead of copying it. That text
        // need not be null-terminated, so only the returned length is used.
        const int storedLength = LoadStringW(OwnModule(), c.id, reinterpret_cast<LPWSTR>(&stored), 0);
        std::vector<wchar_t> buffer(4096, L'\0');
        const int length = LoadStringW(OwnModule(), c.id, buffer.data(), static_cast<int>(buffer.size()));
        EXPECT_EQ(storedLength, static_cast<int>(expected.size()));
        // ASSERT rather than EXPECT: a wrong length would make the next comparison meaningless.
        // The test therefore stops at the first such string, and the strings after it are not
        // checked.
        ASSERT_EQ(length, static_cast<int>(expected.size()));
        EXPECT_EQ(std::wstring(buffer.data(), static_cast<size_t>(length)), expected);
    }
}

// Callback for EnumResourceNamesW that collects the number of each string block. Blocks named by
// strings arrive as pointers rather than small integers, and they are passed over. param carries
// the vector, and returning TRUE keeps the enumeration going over all blocks.
BOOL CALLBACK CollectStringBlock(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) {
    if (IS_INTRESOURCE(name)) {
        reinterpret_cast<std::vector<UINT>*>(param)->push_back(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)));
    }
    return TRUE;
}

// Compares the numbers actually present with kStrings in both directions, so a missing string and
// an extra string both fail.
TEST(StringTable, HoldsTheProductsStringsAndNoOthers) {
    // Strings are stored in blocks of 16; block n holds the numbers (n - 1) * 16 to n * 16 - 1.
    std::vector<UINT> blocks;
    ASSERT_TRUE(EnumResourceNamesW(OwnModule(), RT_STRING, CollectStringBlock, reinterpret_cast<LONG_PTR>(&blocks)));
    std::set<UINT> present;
    for (UINT block : blocks) {
        // For example, string 35 lies in block 3, whose range runs from (3 - 1) * 16 = 32 to 3 *
        // 16 - 1 = 47. Every number in each block is probed, because a block has 16 slots and only
        // some of them may be filled.
        for (UINT id = (block - 1) * 16; id < block * 16; ++id) {
            const wchar_t* stored = nullptr;
            // A slot with no text returns length 0 and is left out, so an empty string in the
            // table counts as absent.
            if (LoadStringW(OwnModule(), id, reinterpret_cast<LPWSTR>(&stored), 0) > 0) present.insert(id);
        }
    }
    std::set<UINT> expected;
    for (const StringCase& c : kStrings) expected.insert(c.id);
    // When the sets differ, the failure message prints both sets, which shows the missing or
    // surplus numbers.
    EXPECT_EQ(present, expected);
}

}  // namespace
