#pragma once
// What every page gets, in one object: the host that sends and guards the
// traffic, the generic handlers of the bound controls, the control registry,
// the device's messages as records, the channel mode the window follows, and
// the parametric and dynamic EQ band tables.
// A page builds its widgets on its tab sheet, binds its controls through the
// registry, registers handlers for its own kinds of incoming value, and never
// reaches into another page.

#include <string_view>

#include "pages/control_registry.h"
#include "pages/editor_host.h"
#include "pages/generic_handlers.h"
#include "pages/incoming_records.h"
#include "state/channel_mode.h"
#include "state/tables/band_tables.h"

namespace pages {

struct PageContext {
  EditorHost& host;
  GenericHandlers& handlers;
  ControlRegistry& registry;
  IncomingRecords& incoming;
  state::ChannelMode& channelMode;
  state::BandTables& bands;

  // Binds a control to the map row `key` (parameter `index` of a block)
  // and returns it.
  template <typename Control>
  Control* bound(Control* control, std::string_view key, int index = 0) {
    registry.bind(control, key, index);
    return control;
  }
};

// The common base of the pages, so the window can own them in one list.
class EditorPage {
 public:
  virtual ~EditorPage() = default;
};

}  // namespace pages
