/*
 * Holds parsed expressions as reference-counted trees: a leaf carries the basic tokens it was
 * built from, while an inner node such as a group retains child nodes, each of which keeps an
 * unretained pointer back to its parent. A node's range and text are not stored but derived from
 * the first and last basic token beneath it, and the text is cached until textChanged drops it on
 * the node and every ancestor, which each token or child edit calls. Resolved objects (units,
 * functions, variables, word operators) are held through replaceRetained and released by the
 * node's destructor. Child edits adopt new children before releasing the removed ones.
 */
#include "NBFEPExpressionTree.h"

#include <algorithm>

#include "NBFObject.h"

struct NBFEPExpressionTreeNode : NBF::Object<NBFEPExpressionTreeNode> {
    ~NBFEPExpressionTreeNode() override;
    NBF::BasicTokenList basicTokens;  // retained; a leaf holds some
    token_type tokenType = kNBFTokenTypeNone;
    NBFTokenSubType tokenSubType = kNBFTokenSubTypeNone;
    // Zero means the node represents its own tokenSubType; the getter then falls back to that
    // field.
    NBFTokenSubType representedTokenSubType = kNBFTokenSubTypeNone;
    // Starts true; when false, the analyser's word passes leave the node's type as it is.
    bool isMutable = true;
    NBFOperatorOptions operatorOptions = NBFOperatorOptionsNone;
    NBFUnitFormatType unitFormatType = NBFUnitFormatTypeNone;
    // These six references are set only through replaceRetained and released in the destructor;
    // each stays null until a pass resolves the node.
    NBFUnitFractionRef unitFraction = nullptr;
    NBFUnitContainerRef unitContainer = nullptr;
    NBFAmbiguousUnitRef ambiguousUnit = nullptr;
    NBFWordOperatorRef wordOperator = nullptr;
    NBFFunctionRef function = nullptr;
    NBFScopedVariableRef scopedVariable = nullptr;
    NBFStringRef string = nullptr;  // cached text, dropped when the tokens below change
    NBFEPExpressionTreeNodeVector children;
    // Cleared by detach and by the parent's destructor, but only while it still points at that
    // parent.
    NBFEPExpressionTreeNodeRef parent = nullptr;
};

struct NBFEPExpressionTree : NBF::Object<NBFEPExpressionTree> {
    ~NBFEPExpressionTree() override;
    // Created as a childless group by NBFEPExpressionTreeCreate and released with the tree.
    NBFEPExpressionTreeNodeRef root = nullptr;
};

namespace {

// The text of this node and of every node above it no longer holds.
void textChanged(NBFEPExpressionTreeNodeRef node) {
    // Ancestors lose their text too, because a parent's range runs from the first to the last
    // token under it, so any change below can change the parent's text.
    for (; node; node = node->parent) {
        NBFStringRelease(node->string);
        node->string = nullptr;
    }
}

void adopt(NBFEPExpressionTreeNodeRef node, NBFEPExpressionTreeNodeRef child) {
    // The retain is the new parent's own reference, dropped when the child is removed or the
    // parent is destroyed; any earlier parent pointer is simply overwritten.
    NBFEPExpressionTreeNodeRetain(child);
    child->parent = node;
}

// Removed children lose the node as parent before the kept and new ones are adopted, so a
// child that is put back keeps it; then the removed ones are released. Linear in the children:
// passes rebuild whole child lists of long lines.
void detach(NBFEPExpressionTreeNodeRef node, const NBFEPExpressionTreeNodeVector& removed) {
    // Only children still pointing at this node are cleared, so one already adopted by another
    // node keeps that parent.
    for (NBFEPExpressionTreeNodeRef child : removed)
        if (child->parent == node) child->parent = nullptr;
}

void collectBasicTokens(NBFEPExpressionTreeNodeRef node, NBFBasicTokenVector& tokens) {
    // Descent stops at the first node that holds tokens, so a leaf's children are never visited;
    // tokens come out in tree order, left to right.
    if (!node->basicTokens.empty()) {
        tokens.insert(tokens.end(), node->basicTokens.begin(), node->basicTokens.end());
        return;
    }
    for (NBFEPExpressionTreeNodeRef child : node->children) collectBasicTokens(child, tokens);
}

void setBasicTokens(NBFEPExpressionTreeNodeRef node, std::span<NBFBasicTokenRef const> tokens) {
    // New tokens are retained before the old ones are released, so a span that overlaps the node's
    // own tokens cannot free them part-way through.
    for (NBFBasicTokenRef token : tokens) NBFBasicTokenRetain(token);
    for (NBFBasicTokenRef token : node->basicTokens) NBFBasicTokenRelease(token);
    node->basicTokens.assign(tokens);
    textChanged(node);
}

template <typename T>
void replaceRetained(T*& slot, T* object, T* (*retain)(T*), void (*release)(T*)) {
    // Re-setting the object already held returns early, so the release below can never drop that
    // object's last reference.
    if (slot == object) return;
    retain(object);
    release(slot);
    slot = object;
}

}  // namespace

NBFEPExpressionTreeRef NBFEPExpressionTreeCreate() {
    auto* tree = new NBFEPExpressionTree();
    tree->root = NBFEPExpressionTreeNodeCreate();
    // The root starts as a childless group.
    tree->root->tokenType = kNBFTokenTypeGroup;
    return tree;
}

NBFEPExpressionTree::~NBFEPExpressionTree() { NBFEPExpressionTreeNodeRelease(root); }

NBFEPExpressionTreeRef NBFEPExpressionTreeRetain(NBFEPExpressionTreeRef tree) {
    return NBF::retain(tree);
}

void NBFEPExpressionTreeRelease(NBFEPExpressionTreeRef tree) { NBF::release(tree); }

NBFEPExpressionTreeNodeRef NBFEPExpressionTreeGetRootNode(NBFEPExpressionTreeRef tree) {
    // A null tree gives a null root.
    return tree ? tree->root : nullptr;
}

NBFEPExpressionTreeNodeRef NBFEPExpressionTreeNodeCreate() { return new NBFEPExpressionTreeNode(); }

NBFEPExpressionTreeNode::~NBFEPExpressionTreeNode() {
    for (NBFBasicTokenRef token : basicTokens) NBFBasicTokenRelease(token);
    NBFUnitFractionRelease(unitFraction);
    NBFUnitContainerRelease(unitContainer);
    NBFAmbiguousUnitRelease(ambiguousUnit);
    NBFScopedVariableRelease(scopedVariable);
    NBFWordOperatorRelease(wordOperator);
    NBFFunctionRelease(function);
    NBFStringRelease(string);
    // A child still pointing here has its parent pointer cleared before the release, since another
    // owner may keep it alive after this node is gone.
    for (NBFEPExpressionTreeNodeRef child : children) {
        if (child->parent == this) child->parent = nullptr;
        NBFEPExpressionTreeNodeRelease(child);
    }
}

NBFEPExpressionTreeNodeRef NBFEPExpressionTreeNodeRetain(NBFEPExpressionTreeNodeRef node) {
    return NBF::retain(node);
}

void NBFEPExpressionTreeNodeRelease(NBFEPExpressionTreeNodeRef node) { NBF::release(node); }

void NBFExpressionTreeNodeSetTokenType(NBFEPExpressionTreeNodeRef node, token_type type) {
    if (node) node->tokenType = type;
}

token_type NBFExpressionTreeNodeGetTokenType(NBFEPExpressionTreeNodeRef node) {
    return node ? node->tokenType : kNBFTokenTypeNone;
}

void NBFExpressionTreeNodeSetTokenSubType(NBFEPExpressionTreeNodeRef node,
                                          NBFTokenSubType subType) {
    if (node) node->tokenSubType = subType;
}

NBFTokenSubType NBFExpressionTreeNodeGetTokenSubType(NBFEPExpressionTreeNodeRef node) {
    return node ? node->tokenSubType : kNBFTokenSubTypeNone;
}

void NBFExpressionTreeNodeSetRepresentedTokenSubType(NBFEPExpressionTreeNodeRef node,
                                                     NBFTokenSubType subType) {
    if (node) node->representedTokenSubType = subType;
}

NBFTokenSubType NBFExpressionTreeNodeGetRepresentedTokenSubType(NBFEPExpressionTreeNodeRef node) {
    if (!node) return kNBFTokenSubTypeNone;
    // Zero means not set, so the node's actual subtype answers.
    return node->representedTokenSubType ? node->representedTokenSubType : node->tokenSubType;
}

void NBFExpressionTreeNodeSetTokenTypesBasedOnNode(NBFEPExpressionTreeNodeRef node,
                                                   NBFEPExpressionTreeNodeRef other) {
    // Leaves are refused because their types come from their own tokens; only the three type
    // fields are copied, and no resolved objects.
    if (!node || !other || NBFExpressionTreeNodeIsLeaf(node)) return;
    node->tokenType = other->tokenType;
    node->tokenSubType = other->tokenSubType;
    node->representedTokenSubType = other->representedTokenSubType;
}

bool NBFExpressionTreeNodeIsLeaf(NBFEPExpressionTreeNodeRef node) {
    // Leafness depends on held tokens alone: a node with neither tokens nor children is not a
    // leaf.
    return node && !node->basicTokens.empty();
}

void NBFExpressionTreeNodeSetIsMutable(NBFEPExpressionTreeNodeRef node, bool isMutable) {
    if (node) node->isMutable = isMutable;
}

bool NBFExpressionTreeNodeIsMutable(NBFEPExpressionTreeNodeRef node) {
    return node && node->isMutable;
}

void NBFExpressionTreeNodeSetUnitFraction(NBFEPExpressionTreeNodeRef node,
                                          NBFUnitFractionRef fraction) {
    if (node)
        replaceRetained(node->unitFraction, fraction, NBFUnitFractionRetain,
                        NBFUnitFractionRelease);
}

NBFUnitFractionRef NBFExpressionTreeNodeGetUnitFraction(NBFEPExpressionTreeNodeRef node) {
    return node ? node->unitFraction : nullptr;
}

void NBFExpressionTreeNodeSetUnitContainer(NBFEPExpressionTreeNodeRef node,
                                           NBFUnitContainerRef container) {
    if (node)
        replaceRetained(node->unitContainer, container, NBFUnitContainerRetain,
                        NBFUnitContainerRelease);
}

NBFUnitContainerRef NBFExpressionTreeNodeGetUnitContainer(NBFEPExpressionTreeNodeRef node) {
    return node ? node->unitContainer : nullptr;
}

void NBFExpressionTreeNodeSetAmbiguousUnit(NBFEPExpressionTreeNodeRef node,
                                           NBFAmbiguousUnitRef ambiguousUnit) {
    if (node)
        replaceRetained(node->ambiguousUnit, ambiguousUnit, NBFAmbiguousUnitRetain,
                        NBFAmbiguousUnitRelease);
}

NBFAmbiguousUnitRef NBFExpressionTreeNodeGetAmbiguousUnit(NBFEPExpressionTreeNodeRef node) {
    return node ? node->ambiguousUnit : nullptr;
}

void NBFExpressionTreeNodeSetWordOperator(NBFEPExpressionTreeNodeRef node,
                                          NBFWordOperatorRef wordOperator) {
    if (node)
        replaceRetained(node->wordOperator, wordOperator, NBFWordOperatorRetain,
                        NBFWordOperatorRelease);
}

NBFWordOperatorRef NBFExpressionTreeNodeGetWordOperator(NBFEPExpressionTreeNodeRef node) {
    return node ? node->wordOperator : nullptr;
}

void NBFExpressionTreeNodeSetFunction(NBFEPExpressionTreeNodeRef node, NBFFunctionRef function) {
    if (node) replaceRetained(node->function, function, NBFFunctionRetain, NBFFunctionRelease);
}

NBFFunctionRef NBFExpressionTreeNodeGetFunction(NBFEPExpressionTreeNodeRef node) {
    return node ? node->function : nullptr;
}

void NBFExpressionTreeNodeSetScopedVariable(NBFEPExpressionTreeNodeRef node,
                                            NBFScopedVariableRef variable) {
    if (node)
        replaceRetained(node->scopedVariable, variable, NBFScopedVariableRetain,
                        NBFScopedVariableRelease);
}

NBFScopedVariableRef NBFExpressionTreeNodeGetScopedVariable(NBFEPExpressionTreeNodeRef node) {
    return node ? node->scopedVariable : nullptr;
}

void NBFExpressionTreeNodeSetUnitFormatType(NBFEPExpressionTreeNodeRef node,
                                            NBFUnitFormatType formatType) {
    if (node) node->unitFormatType = formatType;
}

NBFUnitFormatType NBFExpressionTreeNodeGetUnitFormatType(NBFEPExpressionTreeNodeRef node) {
    return node ? node->unitFormatType : NBFUnitFormatTypeNone;
}

void NBFExpressionTreeNodeSetOperatorOptions(NBFEPExpressionTreeNodeRef node,
                                             const NBFOperatorOptions& options) {
    if (node) node->operatorOptions = options;
}

NBFOperatorOptions NBFExpressionTreeNodeGetOperatorOptions(NBFEPExpressionTreeNodeRef node) {
    return node ? node->operatorOptions : NBFOperatorOptionsNone;
}

bool NBFExpressionTreeNodeHasOperatorOptions(NBFEPExpressionTreeNodeRef node) {
    if (!node) return false;
    const NBFOperatorOptions& o = node->operatorOptions;
    // True when any of these four option fields is nonzero.
    return o.options || o.second || o.fourth || o.argumentConditions;
}

void NBFExpressionTreeNodeSetBasicToken(NBFEPExpressionTreeNodeRef node, NBFBasicTokenRef token) {
    if (!node || !token) return;
    // The node becomes a leaf of exactly this one token, replacing any tokens it held, and takes
    // its types from it; representedTokenSubType is left as it was.
    setBasicTokens(node, std::span<NBFBasicTokenRef const>(&token, 1));
    NBFBasicTokenTypesToTokenTypes(token->type(), token->subType(), &node->tokenType,
                                   &node->tokenSubType);
}

void NBFExpressionTreeNodeSetExpressionToken(NBFEPExpressionTreeNodeRef node,
                                             NBFExpressionTokenRef token) {
    if (!node || !token) return;
    setBasicTokens(node, token->basicTokens());
    node->tokenType = token->type();
    node->tokenSubType = token->actualSubType();
    // Stored only when the shown subtype differs from the actual one: when the two are equal, none
    // is stored and the getter returns the actual subtype.
    node->representedTokenSubType =
        token->subType() == token->actualSubType() ? kNBFTokenSubTypeNone : token->subType();
}

NBFBasicTokenVector NBFExpressionTreeNodeGetBasicTokens(NBFEPExpressionTreeNodeRef node) {
    // A fresh vector of every token under the node, in tree order; a null node gives an empty one.
    NBFBasicTokenVector tokens;
    if (node) collectBasicTokens(node, tokens);
    return tokens;
}

const NBF::BasicTokenList* NBFExpressionTreeNodeGetLeafBasicTokens(
    NBFEPExpressionTreeNodeRef node) {
    // Only a leaf's own list, as a pointer into the node that stays valid until the node's tokens
    // are replaced.
    return node && !node->basicTokens.empty() ? &node->basicTokens : nullptr;
}

namespace {

// The first and last basic tokens under the node, without gathering the ones between.
NBFBasicTokenRef firstBasicToken(NBFEPExpressionTreeNodeRef node) {
    // Depth-first from the left, skipping subtrees without tokens; returns null when no token lies
    // anywhere under the node.
    if (!node->basicTokens.empty()) return node->basicTokens.front();
    for (NBFEPExpressionTreeNodeRef child : node->children)
        if (NBFBasicTokenRef token = firstBasicToken(child)) return token;
    return nullptr;
}

NBFBasicTokenRef lastBasicToken(NBFEPExpressionTreeNodeRef node) {
    if (!node->basicTokens.empty()) return node->basicTokens.back();
    for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
        if (NBFBasicTokenRef token = lastBasicToken(*child)) return token;
    return nullptr;
}

}  // namespace

NBFRange NBFExpressionTreeNodeGetRange(NBFEPExpressionTreeNodeRef node) {
    NBFBasicTokenRef first = node ? firstBasicToken(node) : nullptr;
    // A node without any token gets a zero range.
    if (!first) return NBFRangeZero;
    int32_t location = first->range().location;
    // The range runs from the start of the first token to the end of the last, covering any text
    // between them; e.g. a first token at 4 and a last token at {10, 3} give {4, 9}.
    // lastBasicToken cannot be null here because a first token exists.
    return {location, static_cast<int32_t>(NBFRangeEnd(lastBasicToken(node)->range()) - location)};
}

NBFStringRef NBFExpressionTreeNodeGetStringReference(NBFEPExpressionTreeNodeRef node) {
    if (!node) return nullptr;
    // Built once and kept until textChanged releases it, so the node owns the returned reference;
    // a caller that keeps it across a token or child change must retain it.
    if (!node->string) {
        NBFRange range = NBFExpressionTreeNodeGetRange(node);
        NBFStringRef text =
            NBFExpressionGetStringReference(NBFExpressionTreeNodeGetExpressionReference(node));
        // With no expression to cut from, the empty string is cached as the text.
        node->string = text ? NBFStringSubString(text, range.location, range.length)
                            : NBFStringCreateWithUTF16(u"");
    }
    return node->string;
}

NBFChar NBFExpressionTreeNodeGetFirstCharacter(NBFEPExpressionTreeNodeRef node) {
    NBFBasicTokenRef first = node ? firstBasicToken(node) : nullptr;
    // Gives 0 for a node with no tokens.
    return first ? NBFBasicTokenGetFirstCharacter(first) : 0;
}

NBFExpressionRef NBFExpressionTreeNodeGetExpressionReference(NBFEPExpressionTreeNodeRef node) {
    NBFBasicTokenRef first = node ? firstBasicToken(node) : nullptr;
    // Every expression lookup goes through the first token, so a node with none has no expression
    // and, as a result, empty text.
    return first ? first->expression() : nullptr;
}

void NBFExpressionTreeNodeAddChild(NBFEPExpressionTreeNodeRef node,
                                   NBFEPExpressionTreeNodeRef child) {
    // Appends without checking whether the child is already present; each call adds one retain and
    // one list entry.
    if (!node || !child) return;
    adopt(node, child);
    node->children.push_back(child);
    textChanged(node);
}

int32_t NBFExpressionTreeNodeGetCountOfChildNodes(NBFEPExpressionTreeNodeRef node) {
    return node ? static_cast<int32_t>(node->children.size()) : 0;
}

int32_t NBFExpressionTreeNodeGetIndexOfChildNode(NBFEPExpressionTreeNodeRef node,
                                                 NBFEPExpressionTreeNodeRef child) {
    if (!node) return 0;
    auto found = std::find(node->children.begin(), node->children.end(), child);
    // A missing child or a null node gives 0, the same value as a child in the first slot.
    return found == node->children.end() ? 0 : static_cast<int32_t>(found - node->children.begin());
}

const NBFEPExpressionTreeNodeVector& NBFExpressionTreeNodeGetChildren(
    NBFEPExpressionTreeNodeRef node) {
    // A static empty list lets a null node still return a reference.
    static const NBFEPExpressionTreeNodeVector s_none;
    return node ? node->children : s_none;
}

NBFEPExpressionTreeNodeRef NBFExpressionTreeNodeGetParent(NBFEPExpressionTreeNodeRef node) {
    return node ? node->parent : nullptr;
}

void NBFExpressionTreeNodeReplaceChildren(NBFEPExpressionTreeNodeRef node,
                                          const NBFEPExpressionTreeNodeVector& children) {
    // Passes hand back the same children when they found nothing to group: the text is
    // unchanged and there is nothing to adopt or release.
    if (!node || children == node->children) return;
    // The old list is moved out so the new one can be built while the old entries stay held for
    // the release at the end.
    NBFEPExpressionTreeNodeVector old = std::move(node->children);
    node->children.clear();
    node->children.reserve(children.size());
    detach(node, old);
    for (NBFEPExpressionTreeNodeRef child : children) {
        // Null entries are dropped.
        if (!child) continue;
        adopt(node, child);
        node->children.push_back(child);
    }
    // Released only after the adopts: a child that is both removed and put back goes from 1 to 2
    // and back to 1 reference, instead of reaching 0 in between.
    for (NBFEPExpressionTreeNodeRef child : old) NBFEPExpressionTreeNodeRelease(child);
    textChanged(node);
}

void NBFExpressionTreeNodeReplaceChildNodes(NBFEPExpressionTreeNodeRef node, NBFRange range,
                                            NBFEPExpressionTreeNodeRef replacement) {
    if (!node) return;
    int64_t count = static_cast<int64_t>(node->children.size());
    // The range is clipped to the children: with 3 children, {2, 5} removes only index 2, and a
    // location past the end removes nothing and inserts at the end.
    int64_t first = std::clamp<int64_t>(range.location, 0, count);
    int64_t last = std::clamp<int64_t>(NBFRangeEnd(range), first, count);
    NBFEPExpressionTreeNodeVector removed(node->children.begin() + first,
                                          node->children.begin() + last);
    // The range is erased before the insert so the replacement lands in the first removed slot; a
    // null replacement leaves only the removal.
    node->children.erase(node->children.begin() + first, node->children.begin() + last);
    detach(node, removed);
    // The replacement may be one of the removed children: it is held before they are released.
    if (replacement) {
        adopt(node, replacement);
        node->children.insert(node->children.begin() + first, replacement);
    }
    for (NBFEPExpressionTreeNodeRef child : removed) NBFEPExpressionTreeNodeRelease(child);
    textChanged(node);
}
