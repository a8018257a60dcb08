/*
 * Checks the class records that the DECLARE and IMPLEMENT macros give to CObject subclasses, and
 * the framework's memory exception. The three classes form a chain, CObject to CBase to CDerived,
 * and a separate branch, CAbstractKind, so kinship can be tested both along a line and across it.
 */
#include "platform/afx/exceptions.h"
#include "platform/afx/object.h"

#include <gtest/gtest.h>

// At namespace scope, as the program's own classes are.
class CBase : public CObject {
    DECLARE_DYNCREATE(CBase)
};
class CDerived : public CBase {
    DECLARE_DYNCREATE(CDerived)
};
class CAbstractKind : public CObject {
    DECLARE_DYNAMIC(CAbstractKind)
};

IMPLEMENT_DYNCREATE(CBase, CObject)
IMPLEMENT_DYNCREATE(CDerived, CBase)
IMPLEMENT_DYNAMIC(CAbstractKind, CObject)

TEST(RuntimeClass, RecordsNameBaseAndKind) {
    CDerived derived;
    EXPECT_STREQ(derived.GetRuntimeClass()->m_lpszClassName, "CDerived");
    EXPECT_EQ(RUNTIME_CLASS(CDerived)->m_pBaseClass, RUNTIME_CLASS(CBase));
    EXPECT_TRUE(derived.IsKindOf(RUNTIME_CLASS(CBase)));
    EXPECT_TRUE(derived.IsKindOf(RUNTIME_CLASS(CObject)));
    // Sharing the root CObject does not make two classes kin.
    EXPECT_FALSE(derived.IsKindOf(RUNTIME_CLASS(CAbstractKind)));
    CBase base;
    EXPECT_FALSE(base.IsKindOf(RUNTIME_CLASS(CDerived)));
}

TEST(RuntimeClass, CreatesRegisteredClassesByName) {
    const CRuntimeClass* record = CRuntimeClass::FromName("CDerived");
    ASSERT_EQ(record, RUNTIME_CLASS(CDerived));
    CObject* object = record->CreateObject();
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CDerived)));
    delete object;

    // IMPLEMENT_DYNAMIC registers the name, so the lookup succeeds, but creation yields null.
    EXPECT_EQ(CRuntimeClass::FromName("CAbstractKind")->CreateObject(), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName("CNoSuchClass"), nullptr);
}

TEST(MemoryException, IsPreallocatedAndSurvivesDelete) {
    CMemoryException* first = nullptr;
    CMemoryException* second = nullptr;
    try {
        AfxThrowMemoryException();
    } catch (CMemoryException* e) {
        first = e;
        e->Delete();
    }
    try {
        AfxThrowMemoryException();
    } catch (CException* e) {
        // Caught through the base type, so the kind is asserted before the static_cast relies on
        // it.
        ASSERT_TRUE(e->IsKindOf(RUNTIME_CLASS(CMemoryException)));
        second = static_cast<CMemoryException*>(e);
        e->Delete();
    }
    // Without this check, two null pointers would pass the comparison below.
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(first, second);
}
