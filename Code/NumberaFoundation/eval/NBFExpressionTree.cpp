/*
 * Lists a tree's nodes in post order by walking it with an explicit stack and then reversing the
 * visit order; the destructor releases the root the tree retained. The list is made on the first
 * request under a mutex behind a double-checked atomic flag, so concurrent evaluations build it
 * once and later calls read it without locking.
 */
#include "NBFExpressionTree.h"

#include <algorithm>
#include <vector>

#include "NBFErrorLog.h"

namespace {

// Visits parents before children and right subtrees before left ones; the reverse of that order
// is the post order.
void getPostOrderDFSNodes(NBFExpressionNodeRef root, std::vector<NBFExpressionNodeRef>& nodes) {
    if (!root) return;
    std::vector<NBFExpressionNodeRef> stack;
    stack.reserve(16);
    stack.push_back(root);
    nodes.reserve(16);
    while (!stack.empty()) {
        NBFExpressionNodeRef node = stack.back();
        stack.pop_back();
        nodes.push_back(node);
        switch (node->type()) {
            case kNBFExpressionNodeTypeOperator:
            case kNBFExpressionNodeTypeWordOperator:
            case kNBFExpressionNodeTypeOperatorUnit: {
                // Only the first two children take part in an operation.
                const NBFExpressionNodeVector& children = NBFExpressionNodeGetChildren(node);
                // The left child is pushed first, so the right one is popped and listed first;
                // after the reversal the left subtree comes before the right.
                for (size_t i = 0; i < children.size() && i < 2; ++i) stack.push_back(children[i]);
                break;
            }
            case kNBFExpressionNodeTypeList:
                for (NBFExpressionNodeRef child : NBFExpressionNodeGetChildren(node))
                    stack.push_back(child);
                break;
            case kNBFExpressionNodeTypeFunction:
                if (NBFExpressionNodeRef arguments = NBFExpressionNodeGetFunctionArguments(node))
                    stack.push_back(arguments);
                break;
            case kNBFExpressionNodeTypeOperand:
            case kNBFExpressionNodeTypeVariable:
            case kNBFExpressionNodeTypeEmptyOperand:
                break;
            default:
                // An unknown node type is logged and still listed, but its children are not
                // walked.
                NBF_LOG_ERROR("%s",
                              "void getPostOrderDFSNodes(NBFExpressionNodeRef, "
                              "std::vector<NBFExpressionNodeRef> &)");
                break;
        }
    }
    // For a + b the visits are +, b, a; reversed, they become a, b, +.
    std::reverse(nodes.begin(), nodes.end());
}

}  // namespace

namespace NBF {

ExpressionTree* ExpressionTree::create(ExpressionNode* root) { return new ExpressionTree(root); }

ExpressionTree::~ExpressionTree() { NBF::release(m_root); }

const std::vector<NBFExpressionNodeRef>& ExpressionTree::nodesPostOrderDFS() const {
    if (!m_nodesMade.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(m_nodesMutex);
        // Rechecked under the lock because another thread may have filled the list while this one
        // waited, and a second walk would append every node again.
        if (!m_nodesMade.load(std::memory_order_relaxed)) {
            getPostOrderDFSNodes(m_root, m_nodes);
            m_nodesMade.store(true, std::memory_order_release);
        }
    }
    return m_nodes;
}

}  // namespace NBF
