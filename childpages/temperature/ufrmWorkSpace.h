#pragma once
// The client temperature page's workspace form.
#include "TChildPageForm.h"

class TfrmWorkSpace : public TEmptyWorkSpace {};
