;redcode
;name Imp
;author Tester
;assert 1
imp mov 0, 1
end imp
