export * from './names';
export * from './days';
export * from './money';
export * from './numbers';
export { Money } from './Money';
export { NumbersInText, splitFigures } from './NumbersInText';
