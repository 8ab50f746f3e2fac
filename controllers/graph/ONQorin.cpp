/*
 * The Qorin family's general settings page: the page form, its defaults, section "Obecne
 * nastaveni", prefix "qorin", type 1.
 */
#include "controllers/graph/ONQorin.h"

namespace controllers {

CONQorin::CONQorin(QWidget* parent)
    : CControllerGeneralPage(QStringLiteral("Qorin xxx"), CDisplaySettingsForm::QorinContents(true),
                             CDisplaySettingsForm::QorinDefaults(), "Obecne nastaveni", QStringLiteral("qorin"), 1,
                             parent)
{
}

} // namespace controllers
