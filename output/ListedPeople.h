#pragma once
// The persons that the form's people list shows right after a document is
// opened, in the list's order.
#include "Person.h"
#include "QorDoc.h"

#include <vector>

// Removes the leading white space from every person's name, as listing does,
// and returns the persons whose name is then not empty, sorted by name;
// persons with equal names keep their document order.
std::vector<CPerson*> ListedPersons(CQorDoc& doc);
