// Spreadsheets run a cell that starts with =, +, - or @ as a formula. `read
// --csv` writes such a value after an apostrophe, which makes a spreadsheet
// show it as text, and the CSV input of `make` drops that apostrophe again,
// so that a value comes back exactly as it was written.
#pragma once

#include <string_view>

namespace formula_guard {

inline constexpr bool StartsFormula(char c)
{
    return c == '=' || c == '+' || c == '-' || c == '@';
}

// Whether the apostrophe that marks a guarded cell stands at the start of
// `cell`: it is followed by a character that starts a formula, or by a second
// apostrophe (a value that itself starts with the guard).
inline constexpr bool IsGuarded(std::string_view cell)
{
    return cell.size() >= 2 && cell[0] == '\''
        && (StartsFormula(cell[1]) || IsGuarded(cell.substr(1)));
}

} // namespace formula_guard

// Whether `value` is written after the guard's apostrophe: it would start a
// formula, or it would itself read as a guarded cell.
inline constexpr bool NeedsFormulaGuard(std::string_view value)
{
    return (!value.empty() && formula_guard::StartsFormula(value[0]))
        || formula_guard::IsGuarded(value);
}

// The value a CSV cell stands for: the cell without the guard's apostrophe.
inline constexpr std::string_view DropFormulaGuard(std::string_view cell)
{
    return formula_guard::IsGuarded(cell) ? cell.substr(1) : cell;
}

static_assert(NeedsFormulaGuard("=1+2") && DropFormulaGuard("'=1+2") == "=1+2");
static_assert(NeedsFormulaGuard("'=x") && DropFormulaGuard("''=x") == "'=x");
static_assert(!NeedsFormulaGuard("'abc") && DropFormulaGuard("'abc") == "'abc");
static_assert(!NeedsFormulaGuard("draw") && !NeedsFormulaGuard(""));
