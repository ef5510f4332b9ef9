// The object inspector showing a parameter node; see ParameterHelp.h.
#include "parameters/forms/ParameterHelp.h"

#include "devices/forms/PropertyInspector.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/Parameter.h"

namespace vt {

void InspectParameter(TPropertyInspector& Inspector, TParameter* AParameter) {
  TObjectHelp help{AParameter->HelpKeyWord(), AParameter->GetTree(), AParameter->Owner()->Device(),
                   &AParameter->PropList(), false};
  Inspector.EditObjectProperties(AParameter, &AParameter->PropList(), help);
}

}  // namespace vt
