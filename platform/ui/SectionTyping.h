#pragma once

class QDateTimeEdit;

namespace ui {

// Makes `picker` take typed times and dates section by section, as the
// user means them: a click or double click anywhere in a section selects
// it, so that digits typed replace it; a section full of digits passes on
// to the next, a typed separator (":" or ".") moves on too, and a whole
// time or date typed with its separators ("7:58:00", "5.3.2024") is that
// time or date, whichever section it was begun in. The picker's value
// follows every key, so what it shows is what it holds. Formats of hours,
// minutes, seconds, days, months and four-digit years as numbers, where a
// month's name may stand too: the name stays the picker's own (letters, Up
// and Down), and digits typed never reach it. A picker of any other format,
// or of a name alone, is left as it is (false).
bool TypeIntoSections(QDateTimeEdit* picker);

} // namespace ui
