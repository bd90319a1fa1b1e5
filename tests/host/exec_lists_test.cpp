#include "host/exec/exec.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A list of named nodes owned by the fixture.
class ListTest : public ::testing::Test {
 protected:
  void SetUp() override { NewList(&list_); }

  Node *Make(const char *name, BYTE priority = 0) {
    names_.push_back(std::make_unique<std::string>(name));
    nodes_.push_back(std::make_unique<Node>());
    Node *node = nodes_.back().get();
    node->ln_Name = names_.back()->data();
    node->ln_Pri = priority;
    return node;
  }

  // Names from head to tail, checking the back links on the way.
  std::string Walk() {
    std::string out;
    Node *previous = reinterpret_cast<Node *>(&list_.lh_Head);
    for (Node *node = list_.lh_Head; node->ln_Succ; node = node->ln_Succ) {
      EXPECT_EQ(node->ln_Pred, previous) << "back link of " << node->ln_Name;
      previous = node;
      out += node->ln_Name;
    }
    EXPECT_EQ(list_.lh_TailPred, previous);
    return out;
  }

  List list_;
  std::vector<std::unique_ptr<std::string>> names_;
  std::vector<std::unique_ptr<Node>> nodes_;
};

TEST_F(ListTest, EmptyListIsItsOwnSentinels) {
  EXPECT_EQ(list_.lh_Head, reinterpret_cast<Node *>(&list_.lh_Tail));
  EXPECT_EQ(list_.lh_Tail, nullptr);
  EXPECT_EQ(list_.lh_TailPred, reinterpret_cast<Node *>(&list_));
  EXPECT_TRUE(IsListEmpty(&list_));
  EXPECT_EQ(ListCount(&list_), 0u);
  EXPECT_EQ(NodeFromIndex(&list_, 0), nullptr);
  EXPECT_EQ(RemHead(&list_), nullptr);
  EXPECT_EQ(RemTail(&list_), nullptr);
  EXPECT_EQ(Walk(), "");
}

TEST_F(ListTest, AddInsertAndIndex) {
  Node *b = Make("b"), *c = Make("c"), *a = Make("a"), *d = Make("d");
  AddTail(&list_, b);
  AddTail(&list_, c);
  AddHead(&list_, a);
  Insert(&list_, d, c);  // behind the last node
  EXPECT_EQ(Walk(), "abcd");
  Node *z = Make("z");
  Insert(&list_, z, nullptr);  // NULL predecessor: at the head
  EXPECT_EQ(Walk(), "zabcd");

  EXPECT_EQ(ListCount(&list_), 5u);
  EXPECT_FALSE(IsListEmpty(&list_));
  EXPECT_EQ(NodeFromIndex(&list_, 0), z);
  EXPECT_EQ(NodeFromIndex(&list_, 3), c);
  EXPECT_EQ(NodeFromIndex(&list_, ListCount(&list_)), nullptr);
  EXPECT_EQ(IndexFromNode(&list_, d), 4u);
  EXPECT_EQ(IndexFromNode(&list_, z), 0u);

  List other;
  NewList(&other);
  Node *stranger = Make("s");
  AddTail(&other, stranger);
  EXPECT_EQ(IndexFromNode(&list_, stranger), QvLIST_NotFound);
}

TEST_F(ListTest, RemoveHeadMiddleAndTailClearsLinks) {
  Node *a = Make("a"), *b = Make("b"), *c = Make("c"), *d = Make("d");
  for (Node *node : {a, b, c, d}) AddTail(&list_, node);

  Remove(b);
  EXPECT_EQ(b->ln_Succ, nullptr);
  EXPECT_EQ(b->ln_Pred, nullptr);
  EXPECT_EQ(Walk(), "acd");
  Remove(a);
  EXPECT_EQ(Walk(), "cd");
  Remove(d);
  EXPECT_EQ(Walk(), "c");
  EXPECT_EQ(RemTail(&list_), c);
  EXPECT_TRUE(IsListEmpty(&list_));
  EXPECT_EQ(Walk(), "");

  for (Node *node : {a, b, c}) AddTail(&list_, node);
  EXPECT_EQ(RemHead(&list_), a);
  EXPECT_EQ(RemTail(&list_), c);
  EXPECT_EQ(Walk(), "b");
}

TEST_F(ListTest, EnqueueOrdersByPriorityKeepingArrivalOrder) {
  struct Case {
    const char *name;
    BYTE priority;
  };
  const Case arrivals[] = {{"a", 0}, {"b", 5}, {"c", -3}, {"d", 5}, {"e", 0}, {"f", 127}, {"g", -128}};
  for (const Case &arrival : arrivals) Enqueue(&list_, Make(arrival.name, arrival.priority));
  // Highest first; equal priorities in the order they came.
  EXPECT_EQ(Walk(), "fbdaecg");
}

TEST_F(ListTest, FindNameIsExactAndCanContinue) {
  Node *first = Make("twin"), *other = Make("Twin"), *second = Make("twin");
  for (Node *node : {first, other, second}) AddTail(&list_, node);
  Node *unnamed = Make("x");
  unnamed->ln_Name = nullptr;
  AddHead(&list_, unnamed);

  EXPECT_EQ(FindName(&list_, "twin"), first);
  EXPECT_EQ(FindName(first, "twin"), second);
  EXPECT_EQ(FindName(second, "twin"), nullptr);
  EXPECT_EQ(FindName(&list_, "Twin"), other);
  EXPECT_EQ(FindName(&list_, "TWIN"), nullptr);
}

TEST(MinListTest, LinksLikeAList) {
  MinList list;
  NewList(&list);
  EXPECT_TRUE(IsListEmpty(&list));
  MinNode a{}, b{}, c{};
  AddTail(&list, &b);
  AddHead(&list, &a);
  AddTail(&list, &c);
  EXPECT_EQ(ListCount(&list), 3u);
  EXPECT_EQ(list.mlh_Head, &a);
  EXPECT_EQ(a.mln_Succ, &b);
  EXPECT_EQ(c.mln_Pred, &b);
  EXPECT_EQ(list.mlh_TailPred, &c);
  Remove(&b);
  EXPECT_EQ(b.mln_Succ, nullptr);
  EXPECT_EQ(a.mln_Succ, &c);
  EXPECT_EQ(RemHead(&list), &a);
  EXPECT_EQ(RemTail(&list), &c);
  EXPECT_TRUE(IsListEmpty(&list));
  EXPECT_EQ(list.mlh_Head, reinterpret_cast<MinNode *>(&list.mlh_Tail));
}

}  // namespace
