// The dialog templates of the compiled resource script, read back from this program's own module
// (the resources are linked into every test program) and made into windows: each template's
// style, size and font, and each control's class, text, style and place. The expected texts use \u escapes so that
// they do not depend on the encoding of this source.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "product/product_names.h"
#include "support/test_support.h"

namespace {

using glt::test::OwnModule;

// The header of a DLGTEMPLATEEX, as stored in the module.
struct TemplateHeader {
    DWORD style = 0;
    int cx = 0;
    int cy = 0;
    int pointSize = 0;
    std::wstring face;
};

// Each name-or-ordinal field is either 0xFFFF followed by one ordinal WORD, so the pointer moves
// two WORDs (0xFFFF, 0x0081 → p + 2), or a null-terminated UTF-16 string, so the pointer moves
// past its terminator.
const WORD* SkipNameOrOrdinal(const WORD* p) {
    if (*p == 0xFFFF) return p + 2;
    while (*p != 0) ++p;
    return p + 1;
}

// Looks up the RT_DIALOG resource with this id in the test program's own module and parses the
// fixed part of its extended header. It returns false when the resource is missing or is not a
// DLGTEMPLATEEX. The font fields are filled only when the style carries DS_SETFONT.
bool ReadTemplateHeader(int id, TemplateHeader* header) {
    HRSRC found = FindResourceW(OwnModule(), MAKEINTRESOURCEW(id), RT_DIALOG);
    if (found == nullptr) return false;
    HGLOBAL loaded = LoadResource(OwnModule(), found);
    const auto* p = static_cast<const WORD*>(LockResource(loaded));
    // A classic DLGTEMPLATE does not begin with the words 1 and 0xFFFF, so it is rejected here
    // rather than misread with the extended offsets.
    if (p == nullptr || p[0] != 1 || p[1] != 0xFFFF) return false;  // dlgVer 1, signature
    DWORD style = 0;
    // Word offset 6 is byte 12. memcpy takes the DWORD from there without casting the WORD
    // pointer.
    std::memcpy(&style, p + 6, sizeof style);  // after helpID and exStyle
    header->style = style;
    // cx and cy are read as signed shorts, so a stored value above 0x7FFF comes out negative
    // instead of as a large width.
    header->cx = static_cast<short>(p[11]);
    header->cy = static_cast<short>(p[12]);
    // The menu field starts at word 13, right after cDlgItems, x, y, cx and cy.
    p = SkipNameOrOrdinal(p + 13);  // menu
    p = SkipNameOrOrdinal(p);       // window class
    while (*p != 0) ++p;            // caption
    ++p;
    // Without DS_SETFONT no font block follows. pointSize then stays 0 and face stays empty, so
    // the test's check for 8-point MS Sans Serif fails for that template.
    if (style & DS_SETFONT) {
        header->pointSize = p[0];
        header->face = reinterpret_cast<const wchar_t*>(p + 3);  // after weight, italic and charset
    }
    return true;
}

// Holds the expected values for one control. The checks are: style & typeMask must equal type,
// every required bit must be set, and no forbidden bit may be set. An Edit uses mask 0 and type 0,
// so its type check always passes.
struct ControlCase {
    int id;
    const wchar_t* className;
    const wchar_t* text;  // nullptr: not compared
    int x, y, cx, cy;     // dialog units
    DWORD typeMask;       // BS_TYPEMASK, SS_TYPEMASK or 0
    DWORD type;
    DWORD required;
    DWORD forbidden;
    // The width and height may each differ from the mapped template size by up to this many
    // pixels. kSizedByPicture skips the size check altogether.
    int slack;  // pixels by which the control may size itself, or kSizedByPicture
};

// A template's required bits decide how it is created. When WS_CHILD is among them, the dialog is
// made a child of the hidden parent.
struct TemplateCase {
    int id;
    const wchar_t* caption;
    int cx, cy;
    DWORD required, forbidden;
    // Controls are matched to the dialog's children by index, so this order must follow the
    // template exactly.
    std::vector<ControlCase> controls;  // in template (Z and tab) order
};

// The frame (template 103) is a top-level modal-frame popup. The pages are child controls that the
// frame holds.
constexpr DWORD kFrameStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kPageStyle = WS_CHILD | WS_CLIPSIBLINGS | DS_CONTROL | DS_SETFONT;
constexpr DWORD kBt = 0x0F;  // BS_TYPEMASK
constexpr DWORD kSt = SS_TYPEMASK;
// This value is a marker, not a tolerance. A negative slack would make EXPECT_NEAR fail, so
// CheckControl tests for it before comparing sizes.
constexpr int kSizedByPicture = -1;  // a bitmap static takes the size of its picture
constexpr int kEtchedEdge = 2;       // an etched line adjusts its own size by an edge

// The function-local static table is built once, on the first call, and reused for the rest of the
// run.
const std::vector<TemplateCase>& Templates() {
    static const std::vector<TemplateCase> templates = {
        {103,
         L"Glintora - Installation",
         318,
         204,
         kFrameStyle,
         WS_VISIBLE | WS_CHILD,
         {
             {3, L"Button", L"< &Pr\u00e9c\u00e9dent", 147, 184, 50, 14, kBt, BS_PUSHBUTTON,
              WS_GROUP | WS_TABSTOP | WS_VISIBLE, 0, 0},
             {1, L"Button", L"&Suivant >", 202, 184, 50, 14, kBt, BS_DEFPUSHBUTTON, WS_TABSTOP | WS_VISIBLE, 0, 0},
             {2, L"Button", L"Annuler", 257, 184, 50, 14, kBt, BS_PUSHBUTTON, WS_TABSTOP | WS_VISIBLE, 0, 0},
             {1002, L"Static", nullptr, 11, 8, 81, 161, kSt, SS_BITMAP, SS_SUNKEN, WS_VISIBLE, kSizedByPicture},
             {-1, L"Static", L"", 11, 176, 296, 1, kSt, SS_ETCHEDHORZ, WS_VISIBLE, 0, kEtchedEdge},
         }},
        {104,
         nullptr,
         313,
         174,
         kPageStyle,
         WS_VISIBLE | WS_POPUP,
         {
             {1000, L"Edit", L"", 0, 0, 313, 155, 0, 0,
              ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 0, 0},
             {-1, L"Static", L"Acceptez-vous cet accord ?", 2, 160, 306, 10, kSt, SS_LEFT, WS_VISIBLE, 0, 0},
         }},
        {105,
         nullptr,
         217,
         161,
         kPageStyle,
         WS_VISIBLE | WS_POPUP,
         {
             {-1, L"Static",
              L"Bienvenue dans le programme d'installation d'Glintora 7 !\nIl va installer Glintora sur votre "
              L"ordinateur.",
              5, 0, 207, 28, kSt, SS_LEFT, WS_VISIBLE, 0, 0},
             {-1, L"Static",
              L"Veuillez cliquer sur le bouton \"Suivant >\" pour continuer l'installation ou sur \"Annuler\" pour "
              L"l'interrompre.",
              5, 32, 207, 18, kSt, SS_LEFT, WS_VISIBLE, 0, 0},
             {1003, L"Static",
              L"%s ver. %d.%02d.%02d %s\nCopyright \u00a9 2006-%d Morvane Technology LLC.\nTous droits "
              L"r\u00e9serv\u00e9s.",
              18, 72, 191, 25, kSt, SS_LEFT, WS_VISIBLE, 0, 0},
             {-1, L"Static", L"" GLT_MAKER_SITE_A, 18, 100, 191, 10, kSt, SS_LEFT, WS_VISIBLE, 0, 0},
         }},
        {106,
         nullptr,
         217,
         163,
         kPageStyle,
         WS_VISIBLE | WS_POPUP,
         {
             {-1, L"Static", L"Veuillez s\u00e9lectionner le type d'installation d'Glintora 7 :", 5, 0, 207, 10, kSt,
              SS_LEFT, WS_VISIBLE, 0, 0},
             {1001, L"Button", L"Installer pour l'utilisateur actuel uniquement", 8, 12, 205, 9, kBt,
              BS_AUTORADIOBUTTON, WS_GROUP | WS_TABSTOP | BS_MULTILINE | WS_VISIBLE, 0, 0},
             {1002, L"Button",
              L"Installer pour tous les utilisateurs de cet ordinateur\n(vous devez disposer des droits "
              L"d'administration pour r\u00e9aliser ce type d'installation)",
              8, 23, 205, 26, kBt, BS_AUTORADIOBUTTON, BS_MULTILINE | BS_TOP | WS_VISIBLE, WS_GROUP | WS_TABSTOP, 0},
             {1003, L"Button", L"Cr\u00e9er une installation portable sur un disque amovible ou r\u00e9seau", 8, 54,
              205, 19, kBt, BS_AUTORADIOBUTTON, BS_MULTILINE | BS_TOP | WS_VISIBLE, WS_GROUP | WS_TABSTOP, 0},
             {-1, L"Button", L"Dossier de destination", 5, 82, 207, 51, kBt, BS_GROUPBOX, WS_GROUP | WS_VISIBLE, 0, 0},
             {1013, L"Static", L"Static", 11, 93, 197, 17, kSt, SS_LEFT, WS_VISIBLE, 0, 0},
             {1005, L"Button", L"Par&courir...", 134, 112, 71, 16, kBt, BS_PUSHBUTTON, WS_TABSTOP | WS_VISIBLE, 0, 0},
             {1006, L"Static",
              L"Pour installer dans un autre dossier, cliquez sur le bouton Parcourir puis s\u00e9lectionnez le "
              L"dossier.",
              5, 133, 205, 27, kSt, SS_LEFT, WS_VISIBLE, 0, 0},
         }},
        {107,
         nullptr,
         217,
         163,
         kPageStyle,
         WS_VISIBLE | WS_POPUP,
         {
             {-1, L"Static",
              L"Entrez le nom du groupe dans lequel les ic\u00f4nes d'Glintora doivent \u00eatre ajout\u00e9es :", 5,
              28, 207, 17, kSt, SS_LEFT, WS_VISIBLE, 0, 0},
             {1008, L"Button", L"Lancer Glintora au d\u00e9marrage de Windows", 5, 88, 207, 10, kBt, BS_AUTOCHECKBOX,
              BS_MULTILINE | WS_TABSTOP | WS_VISIBLE, 0, 0},
             {1009, L"Button", L"Ajouter l'ic\u00f4ne d'Glintora sur le bureau", 5, 99, 207, 10, kBt, BS_AUTOCHECKBOX,
              BS_MULTILINE | WS_TABSTOP | WS_VISIBLE, 0, 0},
             {1000, L"Edit", L"", 3, 48, 211, 12, 0, 0, ES_AUTOHSCROLL | WS_TABSTOP | WS_VISIBLE,
              ES_MULTILINE | ES_READONLY, 0},
         }},
        {108,
         nullptr,
         217,
         163,
         kPageStyle,
         WS_VISIBLE | WS_POPUP,
         {
             {1010, L"Static", L"Vous \u00eates maintenant pr\u00eat \u00e0 installer Glintora 7.", 5, 0, 207, 16, kSt,
              SS_LEFT, WS_VISIBLE, 0, 0},
             {1011, L"Static",
              L"Cliquez sur le bouton Suivant pour commerncer l'installation ou sur le bouton Pr\u00e9c\u00e9dent pour "
              L"modifier vos choix.",
              5, 19, 207, 28, kSt, SS_LEFT, WS_VISIBLE, 0, 0},
             {1009, L"Static", L"Glintora 7 est en cours d'installation, veuillez patienter...", 5, 80, 207, 30, kSt,
              SS_CENTER, 0, WS_VISIBLE, 0},
             {1012, L"Button", L"Lancer Glintora 7", 5, 66, 206, 11, kBt, BS_AUTOCHECKBOX, BS_MULTILINE | WS_TABSTOP,
              WS_VISIBLE, 0},
         }},
    };
    return templates;
}

INT_PTR CALLBACK QuietDialogProc(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;  // not even WM_INITDIALOG: no control gets the focus, no default button moves
}

// The buffer holds length + 1 characters for the terminator. It is then cut to the count that
// GetWindowTextW actually copied, so an empty control gives a one-character buffer that ends as
// "".
std::wstring TextOf(HWND window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// A class name longer than 63 characters would be cut. The names compared here are short built-in
// classes.
std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// MapDialogRect converts dialog units to pixels using this dialog's font. Passing (x, y, x, y)
// gives a point, and passing (0, 0, cx, cy) gives a size in right and bottom.
RECT DialogUnits(HWND dialog, int left, int top, int right, int bottom) {
    RECT r = {left, top, right, bottom};
    MapDialogRect(dialog, &r);
    return r;
}

// A hidden top-level window that the child pages are created in, as the frame would hold them.
class HiddenParent {
public:
    // The window is created without WS_VISIBLE and is never shown. Pages created inside it
    // therefore report IsWindowVisible false even if one of them carried WS_VISIBLE.
    HiddenParent() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = OwnModule();
        wc.lpszClassName = L"GltResourcesTestParent";
        RegisterClassW(&wc);
        m_window = CreateWindowExW(0, wc.lpszClassName, L"parent", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr,
                                   nullptr, OwnModule(), nullptr);
    }
    // Destroying the parent also destroys any page dialog still inside it.
    ~HiddenParent() { DestroyWindow(m_window); }
    // Copying is deleted so that two objects never destroy the same window.
    HiddenParent(const HiddenParent&) = delete;
    HiddenParent& operator=(const HiddenParent&) = delete;
    HWND get() const { return m_window; }

private:
    HWND m_window = nullptr;
};

void CheckControl(HWND dialog, HWND control, const ControlCase& c) {
    SCOPED_TRACE(testing::Message() << "control " << c.id << " at " << c.x << "," << c.y);
    // The short cast makes an id of -1 match whether GetDlgCtrlID returns 65535 or -1.
    EXPECT_EQ(static_cast<short>(GetDlgCtrlID(control)), c.id);
    EXPECT_EQ(CompareStringOrdinal(ClassOf(control).c_str(), -1, c.className, -1, TRUE), CSTR_EQUAL)
        << "class " << testing::PrintToString(ClassOf(control));
    // A null expected text skips the comparison, as for the bitmap static, whose text names its
    // picture.
    if (c.text != nullptr) {
        EXPECT_EQ(TextOf(control), std::wstring(c.text));
    }

    const DWORD style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(control, GWL_EXSTYLE));
    EXPECT_EQ(style & c.typeMask, c.type) << std::hex << "style 0x" << style;
    EXPECT_EQ(style & c.required, c.required) << std::hex << "style 0x" << style;
    EXPECT_EQ(style & c.forbidden, 0u) << std::hex << "style 0x" << style;
    if (CompareStringOrdinal(c.className, -1, L"Edit", -1, TRUE) == CSTR_EQUAL) {
        // The edit control may turn its WS_BORDER into a client edge; either way it has a border.
        EXPECT_TRUE((style & WS_BORDER) != 0 || (exStyle & WS_EX_CLIENTEDGE) != 0);
    }

    RECT placed;
    GetWindowRect(control, &placed);
    // The screen rectangle is passed as two POINTs and mapped into the dialog's client
    // coordinates, the same frame in which the template places its controls.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&placed), 2);
    const RECT origin = DialogUnits(dialog, c.x, c.y, c.x, c.y);
    EXPECT_EQ(placed.left, origin.left);
    EXPECT_EQ(placed.top, origin.top);
    if (c.slack != kSizedByPicture) {
        const RECT size = DialogUnits(dialog, 0, 0, c.cx, c.cy);
        // Example: the etched line's template height of 1 unit maps to about 2 pixels with an
        // 8-point font, and the control may adjust that by up to kEtchedEdge pixels.
        EXPECT_NEAR(placed.right - placed.left, size.right, c.slack);
        EXPECT_NEAR(placed.bottom - placed.top, size.bottom, c.slack);
    }
}

TEST(DialogTemplates, EveryTemplateHasItsControls) {
    HiddenParent parent;
    ASSERT_NE(parent.get(), nullptr);
    for (const TemplateCase& t : Templates()) {
        SCOPED_TRACE(testing::Message() << "template " << t.id);

        TemplateHeader header;
        ASSERT_TRUE(ReadTemplateHeader(t.id, &header));
        EXPECT_EQ(header.style & t.required, t.required) << std::hex << "style 0x" << header.style;
        EXPECT_EQ(header.style & t.forbidden, 0u) << std::hex << "style 0x" << header.style;
        EXPECT_EQ(header.cx, t.cx);
        EXPECT_EQ(header.cy, t.cy);
        // Every template is expected to use the same 8-point font. The dialog-unit mapping below
        // depends on that font.
        EXPECT_EQ(header.pointSize, 8);
        EXPECT_EQ(header.face, L"MS Sans Serif");

        const bool isPage = (t.required & WS_CHILD) != 0;
        // The dialog is modeless and is never shown. Pages get the hidden parent, and the frame is
        // created top-level with no owner.
        HWND dialog = CreateDialogParamW(OwnModule(), MAKEINTRESOURCEW(t.id), isPage ? parent.get() : nullptr,
                                         QuietDialogProc, 0);
        ASSERT_NE(dialog, nullptr) << "error " << GetLastError();
        EXPECT_FALSE(IsWindowVisible(dialog));
        if (t.caption != nullptr) {
            EXPECT_EQ(TextOf(dialog), std::wstring(t.caption));
        }

        // The client area must equal the template's cx and cy mapped through the dialog's font.
        // Only right and bottom are compared, since a client rectangle always starts at 0, 0.
        RECT client;
        GetClientRect(dialog, &client);
        const RECT expected = DialogUnits(dialog, 0, 0, t.cx, t.cy);
        EXPECT_EQ(client.right, expected.right);
        EXPECT_EQ(client.bottom, expected.bottom);

        std::vector<HWND> children;
        // GW_CHILD followed by GW_HWNDNEXT walks the children in Z order. For controls created
        // from a template, that is template order.
        for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            children.push_back(child);
        }
        // On a count mismatch the test stops here, so the loop below never indexes past either
        // vector.
        ASSERT_EQ(children.size(), t.controls.size());
        for (size_t i = 0; i < children.size(); ++i) CheckControl(dialog, children[i], t.controls[i]);

        if (t.id == 103) {
            // The side picture shows bitmap 101 itself.
            auto* shown = reinterpret_cast<HBITMAP>(SendDlgItemMessageW(dialog, 1002, STM_GETIMAGE, IMAGE_BITMAP, 0));
            ASSERT_NE(shown, nullptr);
            BITMAP bm = {};
            ASSERT_EQ(GetObjectW(shown, sizeof bm, &bm), static_cast<int>(sizeof bm));
            // These are the expected pixel sizes of the loaded picture, not dialog units. The
            // static keeps the picture's own size, which is why its size check is skipped.
            EXPECT_EQ(bm.bmWidth, 120);
            EXPECT_EQ(bm.bmHeight, 260);
        }
        // Each dialog is destroyed before the next template is created. A page left behind would
        // stay a child of the shared parent.
        DestroyWindow(dialog);
    }
}

}  // namespace
