// The setup's own texts that several test programs hold its boxes against, written out here
// rather than loaded from the resources, so that a changed string shows as a failure.
#pragma once

#include <string>

namespace glt::test {

inline const std::wstring kCaption = L"Glintora - Installation";
inline const std::wstring kConfirmUninstallText =
    L"Ceci aura pour effet de compl\u00e8tement d\u00e9sinstaller Glintora 7.\nSouhaitez-vous continuer ?";
inline const std::wstring kDamagedPayloadText =
    L"Les fichiers d'installation sont endommag\u00e9s - l'installation est interrompue.\n\nVeuillez \u00e0 "
    L"nouveau t\u00e9l\u00e9charger le produit depuis http://www.morvane.com et red\u00e9marrer l'installation.";
inline const std::wstring kUninstalledText =
    L"Glintora 7 a \u00e9t\u00e9 compl\u00e8tement d\u00e9sinstall\u00e9 de cet ordinateur.\n\nSi certains fichiers "
    L"n'ont pas encore \u00e9t\u00e9 supprim\u00e9s, ils le seront au prochain red\u00e9marrage de votre ordinateur.";

inline const std::wstring kSameVersionText =
    L"Glintora ver. 7.01.02.03 est d\u00e9j\u00e0 install\u00e9 sur cet ordinateur.\n\nSouhaitez-vous lancer \u00e0 "
    L"nouveau cette installation pour s\u00e9lectionner d'autres options ou r\u00e9parer les fichiers ?";
// The one-file setup's own.
inline const std::wstring kOneFileCaption = L"Glintora 7 - Installation";
inline const std::wstring kOneFileDamagedText =
    L"Le fichier d'installation est endommag\u00e9 ou incomplet.\n\nVeuillez le t\u00e9l\u00e9charger \u00e0 nouveau.";

}  // namespace glt::test
