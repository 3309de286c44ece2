// Run-time class information of the class library: what an object knows of its own class and
// of the classes it derives from.
#include "framework/object.h"

#include <gtest/gtest.h>

namespace {

// Three classes in two branches under CObject: CCircle derives from CShape and CLabel stands
// beside it, so the cases can test both a base and a sibling.
class CShape : public CObject {
    GLT_DECLARE_RUNTIME_CLASS(CShape)
};
class CCircle : public CShape {
    GLT_DECLARE_RUNTIME_CLASS(CCircle)
};
class CLabel : public CObject {
    GLT_DECLARE_RUNTIME_CLASS(CLabel)
};

// Each implement macro ties a class's record to its base's record, building the chains CCircle,
// CShape, CObject and CLabel, CObject.
GLT_IMPLEMENT_RUNTIME_CLASS(CShape, CObject)
GLT_IMPLEMENT_RUNTIME_CLASS(CCircle, CShape)
GLT_IMPLEMENT_RUNTIME_CLASS(CLabel, CObject)

TEST(RuntimeClass, IsKindOfHoldsForTheClassAndItsBasesOnly) {
    const CShape shape;
    const CCircle circle;
    const CLabel label;
    struct Case {
        const char* what;
        const CObject* object;
        const CRuntimeClass* cls;
        bool expected;
    };
    const Case cases[] = {
        {"circle is a circle", &circle, GLT_RUNTIME_CLASS(CCircle), true},
        {"circle is a shape", &circle, GLT_RUNTIME_CLASS(CShape), true},
        {"circle is an object", &circle, GLT_RUNTIME_CLASS(CObject), true},
        {"shape is not a circle", &shape, GLT_RUNTIME_CLASS(CCircle), false},
        {"circle is not a label", &circle, GLT_RUNTIME_CLASS(CLabel), false},
        {"label is not a shape", &label, GLT_RUNTIME_CLASS(CShape), false},
        {"no class at all", &label, nullptr, false},
    };
    // IsKindOf is expected to be true for the object's own record or any record up its chain, and
    // false for a sibling, a derived class or null.
    for (const Case& c : cases) EXPECT_EQ(c.object->IsKindOf(c.cls), c.expected) << c.what;
}

TEST(RuntimeClass, RecordNamesTheDynamicClassAndChainsToTheRoot) {
    const CCircle circle;
    const CObject& asObject = circle;
    // Asked through a CObject reference, so the record must name the dynamic class, not the static
    // one.
    const CRuntimeClass* record = asObject.GetRuntimeClass();
    ASSERT_EQ(record, GLT_RUNTIME_CLASS(CCircle));
    EXPECT_STREQ(record->m_lpszClassName, "CCircle");
    ASSERT_EQ(record->m_pBaseClass, GLT_RUNTIME_CLASS(CShape));
    EXPECT_STREQ(record->m_pBaseClass->m_lpszClassName, "CShape");
    ASSERT_EQ(record->m_pBaseClass->m_pBaseClass, GLT_RUNTIME_CLASS(CObject));
    EXPECT_STREQ(GLT_RUNTIME_CLASS(CObject)->m_lpszClassName, "CObject");
    // A null base ends every chain at CObject.
    EXPECT_EQ(GLT_RUNTIME_CLASS(CObject)->m_pBaseClass, nullptr);
}

}  // namespace
