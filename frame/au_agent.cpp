// AU_IQelAgent: the AU class's agent. It has no operations of its own; the host uses
// it to reach the instance's other interface objects through QueryInterface.
#include "frame/class_hooks.h"
#include "frame/interface_object.h"

class AU_IQelAgent final : public InterfaceObject<AU_IQelAgent, IQelAgent> {
 public:
  explicit AU_IQelAgent(InstanceHeader* owner) : InterfaceObject(owner) {}
};

QelResult QEL_CALL Construct_AU_IQelAgent(InstanceHeader* instance, void** interfaceOut) {
  return ConstructInterfaceObject<AU_IQelAgent>(instance, interfaceOut);
}
