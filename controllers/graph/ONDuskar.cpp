/*
 * The Duskar family's general settings page: the page form, its defaults, section "Obecne
 * nastaveni Duskar", prefix "duskar", type 5.
 */
#include "controllers/graph/ONDuskar.h"

namespace controllers {

CONDuskar::CONDuskar(QWidget* parent)
    : CControllerGeneralPage(QStringLiteral("Qorin 1xxx"), CDisplaySettingsForm::DuskarContents(true),
                             CDisplaySettingsForm::DuskarDefaults(), "Obecne nastaveni Duskar", QStringLiteral("duskar"),
                             5, parent)
{
}

} // namespace controllers
