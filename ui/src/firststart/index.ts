export { FirstStart, StepCard, ImportedBanner } from './FirstStart';
export { OwnerNamesForm, type OwnerNamesFormProps } from './OwnerNamesForm';
export { OwnerAliasChip, type OwnerAliasChipProps } from './OwnerAliasChip';
export { phonePattern, namePattern, candidates, phoneRefusal } from './patterns';
