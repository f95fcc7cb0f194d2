select "Order Id", [x]]y], `q``r` from T where A = :A and B = 'it''s' -- note
 and C = :"p q" /* block */ and D::int = 1.5e-3 or E = .5