#pragma once
// Which control shows which parameter, and how an incoming value reaches it.
// Every control that carries a device address is bound here by the key of
// its row in the parameter map (a key the map does not have, or has twice,
// is an error at start-up). An incoming value for a generic kind (item index, position,
// checked, check image) is applied here, in one place; the pages register a
// handler for their own kinds (graphic EQ band, parametric band field,
// bypass, channel mode).

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/parameter_map.h"

class QString;
class QWidget;

namespace pages {

class ControlRegistry {
 public:
  using Handler = std::function<void(const protocol::ParamRef& ref, int value)>;
  // Where an incoming value comes from: a parameter change, or a full dump
  // (which some kinds apply differently, e.g. the graphic EQ bands always).
  enum class Origin { Change, Dump };

  // Binds `control` to parameter `index` of the map row `key`: sets its
  // address (when it carries one) and remembers it. Throws std::logic_error
  // for an unknown or ambiguous key, an index outside the block, or a
  // parameter bound twice.
  const protocol::ParamEntry& bind(QWidget* control, std::string_view key, int index = 0);
  // The row with key `key`; throws std::logic_error like bind().
  static const protocol::ParamEntry& entry(std::string_view key);

  // Every bound control gets a description for screen readers and its
  // tooltip (see state/accessible_value.h): a name from its caption or its
  // key, its value as its kind shows it, its code, and a value interface
  // that sets it as the user does. A page refines the name and value text
  // where it shows more (a unit):
  static void describe(QWidget* control, std::function<QString()> name, std::function<QString()> valueText,
                       std::function<QString()> tipName = {});

  QWidget* control(const protocol::ParamEntry& entry, int index = 0) const;
  // The parameter a bound control stands for.
  std::optional<protocol::ParamRef> parameterOf(const QWidget* control) const;
  std::vector<std::pair<protocol::ParamRef, QWidget*>> bindings() const;

  // A page's handler for an incoming value of its own kind; one for values
  // from a full dump where they are applied differently (else the change
  // handler serves both).
  void setHandler(protocol::Received kind, Handler handler, Origin origin = Origin::Change);
  // Applies an incoming control value: the kind's handler where a page gave
  // one, else the generic kinds on the bound control. Controls clamp the
  // value and run their handlers only when it changes.
  void apply(const protocol::ParamRef& ref, int value, Origin origin = Origin::Change) const;

 private:
  using Key = std::pair<const protocol::ParamEntry*, int>;
  std::map<Key, QWidget*> controls_;
  std::map<protocol::Received, Handler> handlers_;
  std::map<protocol::Received, Handler> dumpHandlers_;
};

}  // namespace pages
