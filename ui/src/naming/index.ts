export { NameDialog, MARK_SETTLE_MS, agentHint, type NameDialogProps } from './NameDialog';
export { MarkPreviewPanel, privateLabel, sideGainText, takenLine, type MarkPreviewPanelProps } from './MarkPreviewPanel';
export { categoryAfterNaming, namedDetail, type NamingOp } from './afterNaming';
export { RuleChips } from './RuleChips';
