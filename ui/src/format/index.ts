export * from './names';
export * from './days';
export * from './money';
export * from './numbers';
export { Money } from './MoneyAmount';
export { NumbersInText, splitFigures, withFigures } from './NumbersInText';
