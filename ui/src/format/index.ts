export * from './names';
export * from './days';
export * from './money';
export * from './numbers';
export { Count, CountOf, titleWithCount } from './Count';
export { Money } from './MoneyAmount';
export { NumbersInText, splitFigures, withFigures } from './NumbersInText';
