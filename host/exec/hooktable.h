// Putting a part's functions in a hook table and taking them out again.
//
// A lower layer calls up through a table of typed hooks that it hands out
// and takes back whole (Qv_GetImageHooks and Qv_SetImageHooks,
// Qv_GetDownloadHooks and Qv_SetDownloadHooks, ...). A part above fills the
// entries it answers at start-up and empties them as it goes, each only
// while it still holds that part's function: one part never clears what
// another has put there since. The table is read and set back once for all
// of a part's entries.
//
//   Qv_PutHooks(Qv_GetImageHooks, Qv_SetImageHooks, install,
//               QvHook{&Qv_ImageHooks::LoadImage, &Qv__LoadImageA},
//               QvHook{&Qv_ImageHooks::SaveImage, &Qv__SaveImageA});
#pragma once

#include <type_traits>

// One entry of a hook table and the function a part puts there.
template <class Table, class F>
struct QvHook {
  F Table::*entry;
  std::type_identity_t<F> function;
};
template <class Table, class F>
QvHook(F Table::*, std::type_identity_t<F>) -> QvHook<Table, F>;

// Puts the hooks' functions in their entries (put) or takes them out again
// (each only while it still holds the function); the rest of the table
// stays as it is.
template <class Table, class... F>
void Qv_PutHooks(Table (*get)(), void (*set)(const Table *), bool put, const QvHook<Table, F> &...hooks) {
  Table table = get();
  const auto one = [&table, put](const auto &hook) {
    if (put)
      table.*hook.entry = hook.function;
    else if (table.*hook.entry == hook.function)
      table.*hook.entry = nullptr;
  };
  (one(hooks), ...);
  set(&table);
}
