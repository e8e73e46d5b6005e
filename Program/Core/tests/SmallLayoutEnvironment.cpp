// The program tests look at the 320 x 240 standalone layout: the large layout
// is the default, so each test process asks for the small one and puts the
// stored choice back at its end.
#include <gtest/gtest.h>

#include <memory>

#include "Program/Common/Preference.h"
#include "Program/Core/tests/ProductValueGuard.h"

namespace
{
class CSmallLayoutEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_guard.reset(new CProductValueGuard(L"LargeSkinAlways"));
        SetPrefFlag(FALSE, L"LargeSkinAlways");
    }
    void TearDown() override { m_guard.reset(); }

private:
    std::unique_ptr<CProductValueGuard> m_guard;
};

::testing::Environment* const g_pSmallLayout = ::testing::AddGlobalTestEnvironment(new CSmallLayoutEnvironment);
} // namespace
