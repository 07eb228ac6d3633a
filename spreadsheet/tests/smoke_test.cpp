/*
 * Starts an office session in its own system home, creates a hidden spreadsheet through UNO, then
 * kills the office and expects the session to notice.
 */
#include "../src/office_session.h"
#include <gtest/gtest.h>
#include "testing/system_home.h"
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/util/XCloseable.hpp>
using namespace spreadsheet;
TEST(Smoke, Starts) {
  // Declared before the session, so it is destroyed after it.
  testing_support::ScopedSystemHome home;
  std::string err;
  auto t0 = std::chrono::steady_clock::now();
  auto s = OfficeSession::start(false, err);
  ASSERT_TRUE(s) << err;
  auto t1 = std::chrono::steady_clock::now();
  printf("start %lld ms\n", (long long)std::chrono::duration_cast<std::chrono::milliseconds>(t1-t0).count());
  // Throws when the interface is missing, so the loader is never null below.
  css::uno::Reference<css::frame::XComponentLoader> loader(s->desktop(), css::uno::UNO_QUERY_THROW);
  css::uno::Sequence<css::beans::PropertyValue> args(1);
  args.getArray()[0].Name = "Hidden"; args.getArray()[0].Value <<= true;
  auto doc = loader->loadComponentFromURL("private:factory/scalc", "_blank", 0, args);
  css::uno::Reference<css::sheet::XSpreadsheetDocument> sd(doc, css::uno::UNO_QUERY_THROW);
  // One sheet is a default that a user profile can change.
  EXPECT_EQ(sd->getSheets()->getElementNames().getLength(), 1);
  s->killForTest();
  EXPECT_FALSE(s->alive());
}
